#pragma once

#include "check/CheckReport.h"

#include <QSize>
#include <vector>

namespace zepa {

// The chooser's client area at the window size of the settings text (<YOKO> by <TATE>);
// the main window's own size where a value is missing or no number.
QSize chooserWindowSize(const QString& settingsText);

// Adds a notice to the roster sections for each name the chooser can only show in a font too
// small for a child at `window`, and one when the window is smaller than the chooser is made
// for. Reads the names from the sections' lines, as the roster check found them.
void addChooserFitNotices(std::vector<CheckSection>& rosters, QSize window);

} // namespace zepa
