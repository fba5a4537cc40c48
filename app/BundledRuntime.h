#pragma once

// A copied ZEPA brings its own Qt, browser engine and Japanese font in a folder "runtime"
// beside the program file; these are the steps the program takes to use that folder.

#include <QString>

namespace zepa {

// Points fontconfig at runtime/fonts/fonts.conf when the program file has one beside it and
// the caller chose no configuration of their own. fontconfig reads the variable once, so this
// must run before the application object exists.
void useBundledFonts();

// The browser's helper process when it lies there but may not be run, as on a FAT stick
// mounted without execute bits: the Japanese message that tells the teacher what to do.
// Empty when the helper can run, or is not there to check.
QString helperNotExecutableMessage();

} // namespace zepa
