#pragma once

#include <QLoggingCategory>

namespace zepa {

// One category per subsystem for the failures the program handles itself: written to the log
// with their reason, never shown to the pupil. Printed at the info level; silenced with
// QT_LOGGING_RULES="zepa.*.info=false".
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcNavigation)
Q_DECLARE_LOGGING_CATEGORY(lcLauncher)
Q_DECLARE_LOGGING_CATEGORY(lcRoster)
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

} // namespace zepa
