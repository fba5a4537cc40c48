#pragma once

#include <QString>
#include <QStringList>

namespace zepa {

// The value between the first opening tag and the first closing tag, taken exactly.
// Empty when the closing tag is missing or stands before the opening one. When only the
// opening tag is missing, the value runs from the character at the opening tag's length
// (counting from 1) up to the closing tag.
QString tagValue(const QString& text, const QString& openTag, const QString& closeTag);

// A decimal whole number, with an optional sign and nothing around it; throws
// ConversionError naming the value otherwise.
int toInteger(const QString& value);

// Like toInteger, but an empty value is 0.
int toIntegerOrZero(const QString& value);

// The name of every tag the settings file knows ("TATE" for <TATE>…</TATE>), in the order the
// start-up reads them, the outside sites' last.
const QStringList& knownSettingsTags();

// The start address from the HOME value: "index.html" after an empty value or a "/".
QString homeAddress(const QString& value);

} // namespace zepa
