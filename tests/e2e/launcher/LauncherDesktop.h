#pragma once

// A virtual display for launcher tests, with or without a window manager, that the test
// process itself and every program it starts use; and what a test reads of the windows there.

#include "Harness.h"

#include <QProcess>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace zepa::e2e {

enum class WindowManager { None, Openbox };

class LauncherDesktop {
public:
    explicit LauncherDesktop(WindowManager manager);
    ~LauncherDesktop();
    bool ok() const { return ok_; }
    const QString& display() const { return xvfb_.display(); }
    const Xvfb& xvfb() const { return xvfb_; }

    // The outer rectangle of a top-level window, frame included; empty when it is gone.
    QRect outerGeometry(std::uint32_t window) const;
    // The size inside the frame and border, as the program sees it.
    QSize clientSize(std::uint32_t window) const;
    // Whether the window carries the property `name`.
    bool hasProperty(std::uint32_t window, const char* name) const;
    // Mapped and not minimised.
    bool shown(std::uint32_t window) const;
    // Waits until the window's outer rectangle is `rect` and it is shown.
    bool waitPlaced(std::uint32_t window, const QRect& rect, int timeoutMs = 5000) const;

private:
    Xvfb xvfb_;
    QProcess manager_;
    QByteArray previousDisplay_;
    std::vector<QByteArray> previousWayland_;
    bool ok_ = false;
};

// Every process, not ended, whose command line names `word`.
std::vector<qint64> processesNaming(const QString& word);

// The lines of a stand-in's log that start with `word`, without it.
QStringList logLines(const QString& path, const QString& word);

// Ends the stand-ins whose ids their log at `path` holds, and waits until their windows are
// gone from `screen`, so that none lies over the next test's page.
void endStandIns(const QString& path, const Screen& screen);

} // namespace zepa::e2e
