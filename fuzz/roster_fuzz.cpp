// The roster readers behind the chooser, over any text a school's roster files can hold.
#include "FuzzSupport.h"
#include "kernel/TextFiles.h"
#include "roster/RosterFiles.h"

#include <fuzzer/FuzzedDataProvider.h>

// Cuts up to eight bytes for K and takes the rest as the text, then runs three parsers over it; a
// row whose shown count exceeds its size stops the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const QString K = QString::fromUtf8(input.ConsumeRandomLengthString(8));
    // BLOAD returns its text with CR LF breaks, so the parsers get that form here too.
    const QString text = zepa::TextFiles::normaliseLineBreaks(
        QString::fromUtf8(input.ConsumeRemainingBytesAsString()));
    const auto checkRow = [](const zepa::RosterRow& row) {
        if (zepa::shownCount(row) > int(row.size())) __builtin_trap();
    };
    if (const auto grades = zepa::parseGradeList(text)) checkRow(*grades);
    if (const auto classes = zepa::parseClassList(text)) checkRow(*classes);
    checkRow(zepa::parseNameList(text, K));
    return 0;
}
