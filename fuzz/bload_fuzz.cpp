// BLOAD's decoding of a text file's bytes (byte-order marks, UTF-16 of either order, the ANSI
// code page) and the way back through BSAVE in the encoding that was read.
#include "FuzzSupport.h"
#include "kernel/TextFiles.h"
#include "platform/PathMapper.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zepa::IconvCodec ansi("CP932");
    zepa::fuzz::Scratch& scratch = zepa::fuzz::Scratch::instance();
    static zepa::PosixFiles files(zepa::PathMapper({{QLatin1Char('Z'), scratch.path()}}));
    scratch.write(QStringLiteral("in.txt"), data, size);
    zepa::TextFiles text(files, ansi);
    const QString read = text.BLOAD(QStringLiteral("Z:\\in.txt"));
    text.BSAVE(QStringLiteral("Z:\\out.txt"), read);
    text.BSAVE1(QStringLiteral("Z:\\lines.txt"), read);
    (void)ansi.decode(ansi.encode(read));
    return 0;
}
