#pragma once

namespace zepa {

// How a text file is encoded: the system's ANSI code page, or Unicode with its byte-order mark.
// Ansi comes first: a zero-initialised encoding is the code page.
enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

} // namespace zepa
