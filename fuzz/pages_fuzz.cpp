// The material's pages and settings text as the check reads them: any bytes as a page (its
// charset guessed, then parsed as HTML5), and any text as the settings file.
#include "FuzzSupport.h"
#include "check/PageLinks.h"
#include "check/SettingsCheck.h"
#include "platform/posix/IconvCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zepa::IconvCodec ansi("CP932");
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const zepa::PageContent page = zepa::readPage(zepa::decodePage(bytes, ansi));
    for (const zepa::PageLink& link : page.links)
        if (link.line < 1) __builtin_trap();
    const QString text = zepa::fuzz::asText(data, size);
    for (const zepa::CheckLine& line : zepa::checkSettingsText(text))
        if (line.line < 0 || line.line > text.count(u'\n') + 1) __builtin_trap();
    (void)zepa::undecodableLines(bytes, ansi);
    return 0;
}
