#pragma once

#include "kernel/MainWindowPort.h"
#include "platform/Platform.h"

namespace zepa {

// The seam for the check, which shows nothing, fetches nothing and starts nothing: the files
// and the code page are given, every other part refuses with CheckEffect. The start-up rules
// run against it; should one of them ever reach for a program, a fetch or a dialog, the check
// stops with that error instead of doing it.
class CheckEffect : public std::logic_error {
public:
    explicit CheckEffect(const char* what) : std::logic_error(what) {}
};

class InertPlatform {
public:
    InertPlatform(Files& files, AnsiCodec& ansi, QString desktopFolder, QString programFile);
    ~InertPlatform();
    InertPlatform(const InertPlatform&) = delete;
    InertPlatform& operator=(const InertPlatform&) = delete;

    Platform& platform() { return *platform_; }
    // A main window that is never shown: sizes, buttons and captions go nowhere.
    MainWindowPort& window();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::unique_ptr<Platform> platform_;
};

} // namespace zepa
