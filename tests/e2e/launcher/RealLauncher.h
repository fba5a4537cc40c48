#pragma once

// The launcher's logic over the real processes, windows and shell of this host; the main
// window and the dialogs are recorded.

#include "LauncherDesktop.h"
#include "fakes/FakePlatform.h"
#include "launcher/WorkOpeners.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/posix/QtShell.h"

#include <gtest/gtest.h>
#include <string>

namespace zepa::e2e {

struct RealLauncher {
    testing::TestPlatform fakes;
    PosixProcesses processes{fakes.files};
    QtShell shell{fakes.files};
    Platform platform{fakes.files,  fakes.ansi,      shell,         processes,      fakes.transfers,
                      fakes.screen, fakes.clipboard, fakes.dialogs, fakes.feedback, fakes.desktop};
    testing::RecordingWindow window;
    MainState state;
    WorkOpeners openers{state, platform, window};
};

inline std::string windowManagerName(const ::testing::TestParamInfo<WindowManager>& info) {
    return info.param == WindowManager::None ? "NoWindowManager" : "Openbox";
}

inline std::string describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}

} // namespace zepa::e2e
