#pragma once

#include "check/CheckReport.h"
#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace zepa {

// What is wrong in the settings file's text (as BLOAD gives it, lines ending in CR LF):
// unknown tags, with the nearest known one as a hint; tags that are not closed; values that
// are not numbers or out of range. Each line says where.
std::vector<CheckLine> checkSettingsText(const QString& text);

// The lines (from 1) of a file without a byte-order mark that do not decode in the ANSI code
// page.
std::vector<int> undecodableLines(const QByteArray& bytes, const AnsiCodec& ansi);

// The known tag nearest to `tag` (a letter left out, added, changed or two swapped, case
// aside); empty when none is that near.
QString nearestSettingsTag(const QString& tag);

} // namespace zepa
