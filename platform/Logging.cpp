/*
 * Defines the log categories, each with QtInfoMsg as its threshold, so debug messages stay off
 * unless logging rules enable them.
 */
#include "platform/Logging.h"

namespace zepa {

Q_LOGGING_CATEGORY(lcPlatform, "zepa.platform", QtInfoMsg)
Q_LOGGING_CATEGORY(lcShell, "zepa.shell", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNavigation, "zepa.navigation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLauncher, "zepa.launcher", QtInfoMsg)
Q_LOGGING_CATEGORY(lcRoster, "zepa.roster", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCapture, "zepa.capture", QtInfoMsg)

} // namespace zepa
