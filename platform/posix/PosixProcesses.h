#pragma once

#include "platform/Files.h"
#include "platform/Processes.h"
#include "platform/posix/ProcessHandles.h"
#include "platform/posix/XcbWindows.h"

namespace zepa {

class PosixProcesses : public Processes {
public:
    explicit PosixProcesses(const Files& files) : files_(files) {}
    qint64 start(const QString& program, const QString& argument, const QString& folder) override;
    ReadyState waitReady(qint64 pid, int ms) override;
    bool running(qint64 pid) const override;
    std::vector<qint64> programProcesses(qint64 pid) const override;
    std::optional<int> exitStatus(qint64 pid) const override;
    bool terminate(qint64 pid) override;
    bool seesEveryWindow() const override;
    bool canPlaceWindows() const override;
    std::vector<TopLevelWindow> topLevelWindows() const override;
    bool placeWindow(std::uint32_t window, const QRect& rect) override;
    bool bringToFront(std::uint32_t window) override;

private:
    bool hasWindow(qint64 pid) const;

    const Files& files_;
    ProcessHandles handles_;
    // Connected to the display when the platform is built. Listing windows may connect again
    // after the display dropped the connection, which does not change what this object promises.
    mutable XcbWindows windows_;
};

} // namespace zepa
