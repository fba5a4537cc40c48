#pragma once

#include "platform/AnsiCodec.h"
#include "platform/Clipboard.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Feedback.h"
#include "platform/Files.h"
#include "platform/Processes.h"
#include "platform/Screen.h"
#include "platform/Shell.h"
#include "platform/Transfers.h"

namespace zepa {

// Every effect on the operating system goes through one of these. The program body
// builds the POSIX set; tests build their own with fakes where the real one would
// leave the sandbox.
struct Platform {
    Files& files;
    AnsiCodec& ansi;
    Shell& shell;
    Processes& processes;
    Transfers& transfers;
    Screen& screen;
    Clipboard& clipboard;
    Dialogs& dialogs;
    Feedback& feedback;
    Desktop& desktop;
};

} // namespace zepa
