// The settings file's tags and whole numbers, as ZEPA's settings and VUNO's ini give them.
#include "FuzzSupport.h"
#include "kernel/Errors.h"
#include "kernel/Settings.h"

#include <fuzzer/FuzzedDataProvider.h>

// Takes two tags and a text from the input, cuts out the tagged value and feeds it on to the
// number and address readers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto piece = [&] { return QString::fromUtf8(input.ConsumeRandomLengthString(64)); };
    const QString openTag = piece(), closeTag = piece();
    const QString text = QString::fromUtf8(input.ConsumeRemainingBytesAsString());
    const QString value = zepa::tagValue(text, openTag, closeTag);
    // The value is a slice of the text, so it can't be longer.
    if (value.size() > text.size()) __builtin_trap();
    // ConversionError is the normal answer to a non-number; another exception would end the run.
    for (const QString& number : {value, text}) {
        try {
            (void)zepa::toIntegerOrZero(number);
        } catch (const zepa::ConversionError&) {
        }
    }
    (void)zepa::homeAddress(value);
    return 0;
}
