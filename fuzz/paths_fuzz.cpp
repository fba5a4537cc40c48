// Windows paths onto the host and back, and the browser's address forms, for any text a link,
// a setting or the browser can hand over. The drives map into a scratch folder.
#include "FuzzSupport.h"
#include "platform/BrowserAddress.h"
#include "platform/PathMapper.h"
#include "platform/posix/PosixFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

zepa::PathMapper makeMapper() {
    const QString root = zepa::fuzz::Scratch::instance().path();
    QDir(root).mkpath(QStringLiteral("Zroot/Folder/Sub"));
    QDir(root).mkpath(QStringLiteral("Droot/教材"));
    QFile(root + QStringLiteral("/Zroot/Folder/File.txt")).open(QIODevice::WriteOnly);
    return zepa::PathMapper({{QLatin1Char('Z'), root + QStringLiteral("/Zroot")},
                             {QLatin1Char('D'), root + QStringLiteral("/Droot")}});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zepa::PathMapper mapper = makeMapper();
    static const zepa::PosixFiles files(mapper);
    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange(0, 3);
    const QString text = QString::fromUtf8(input.ConsumeRemainingBytesAsString());
    switch (kind) {
    case 0:
        (void)zepa::PathMapper::parseDrives(text);
        break;
    case 1: {
        const QString host = mapper.toHost(text);
        if (!host.isEmpty()) (void)mapper.toWindows(host);
        break;
    }
    case 2:
        (void)zepa::fromBrowserUrl(zepa::toBrowserUrl(text, files), files);
        break;
    case 3:
        (void)zepa::fromBrowserUrl(QUrl(text), files);
        break;
    }
    return 0;
}
