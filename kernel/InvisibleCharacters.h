#pragma once

#include <QString>

namespace zepa {

// Characters a name can hold that nobody sees: the controls (category Cc) and the format
// characters (Cf: the direction marks and overrides U+200E/F, U+202A-E, U+2066-9, the zero
// widths U+200B-D, U+FEFF, the tags above U+E0000 ...). A right-to-left override turns
// "run<U+202E>fdp.exe" into "runexe.pdf" on the screen.
bool isInvisibleCharacter(char32_t c);
bool holdsInvisibleCharacter(const QString& text);

// The name as a question shows it: each invisible character written out as "<U+202E>", so
// that what the pupil reads is what the name is.
QString shownName(const QString& name);

} // namespace zepa
