/*
 * Owns one instance of each host service and offers them together as a single Platform, which is
 * valid only while this object lives.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixDesktop.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/posix/QtClipboard.h"
#include "platform/posix/QtDialogs.h"
#include "platform/posix/QtFeedback.h"
#include "platform/posix/QtScreen.h"
#include "platform/posix/QtShell.h"
#include "platform/posix/QtTransfers.h"

namespace zepa {

// The real seam on a POSIX host. Needs a QApplication.
class PosixPlatform {
public:
    PosixPlatform();
    Platform& platform() { return platform_; }

private:
    // Members are constructed in the order declared here, so files_ must stay before its users and
    // platform_ after everything it is given.
    PosixFiles files_;
    IconvCodec ansi_;
    QtShell shell_;
    PosixProcesses processes_;
    QtTransfers transfers_;
    QtScreen screen_;
    QtClipboard clipboard_;
    QtDialogs dialogs_;
    QtFeedback feedback_;
    PosixDesktop desktop_;
    Platform platform_;
};

} // namespace zepa
