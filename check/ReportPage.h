#pragma once

#include <QString>

namespace zepa {

// The frame of the pages ZEPA writes for a teacher (the check's report, the usage table): one
// self-contained page that any browser opens and prints, inline style, no scripts, nothing
// fetched.

// The line near a page's top that says which command wrote it ("zepa --check"), so that a
// later run writes over its own page only.
QString reportPageMarker(const QString& generator);
// Everything up to and including <body>.
QString reportPageStart(const QString& title, const QString& generator);
QString reportPageEnd();

} // namespace zepa
