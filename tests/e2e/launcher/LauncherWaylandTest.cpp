// The launcher on the desktops schools have: a bare X server, and the Wayland desktops of
// GNOME's compositor and sway, each with its XWayland. The stand-in VUNO is started once and
// placed where the desktop lets it; a GTK program as VUNO opens where the launcher finds it,
// once, and is never ended.

#include "Harness.h"
#include "LauncherDesktop.h"
#include "OwnProcess.h"
#include "RealLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iostream>
#include <xcb/xcb.h>

namespace zepa::e2e {
namespace {

// The outer rectangle of a window as the X server of the session tells it, frame included.
QRect outerRect(const QString& display, std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    QRect rect;
    if (!xcb_connection_has_error(c)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, window, screen->root, 0, 0), nullptr);
        auto* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 18, "_NET_FRAME_EXTENTS"), nullptr);
        auto* extents =
            atom ? xcb_get_property_reply(
                       c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 4),
                       nullptr)
                 : nullptr;
        std::uint32_t frame[4] = {0, 0, 0, 0};
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents) == 16)
            std::memcpy(frame, xcb_get_property_value(extents), sizeof frame);
        if (geometry && origin)
            rect = QRect(origin->dst_x - int(frame[0]), origin->dst_y - int(frame[2]),
                         geometry->width + int(frame[0] + frame[1]),
                         geometry->height + int(frame[2] + frame[3]));
        std::free(geometry);
        std::free(origin);
        std::free(atom);
        std::free(extents);
    }
    xcb_disconnect(c);
    return rect;
}

const char* const sessionVariables[] = {"DISPLAY",
                                        "WAYLAND_DISPLAY",
                                        "XAUTHORITY",
                                        "DBUS_SESSION_BUS_ADDRESS",
                                        "XDG_CURRENT_DESKTOP",
                                        "XDG_SESSION_TYPE",
                                        "XDG_RUNTIME_DIR"};

class LauncherOnSession : public ::testing::TestWithParam<SessionKind> {
protected:
    void SetUp() override {
        session = startSession(GetParam());
        ASSERT_TRUE(session->ok()) << session->failure().toStdString();
        // The launcher runs in this process, as ZEPA does on the session's XWayland.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        session->addTo(env);
        for (const char* name : sessionVariables) {
            saved.emplace_back(name, qgetenv(name));
            if (env.contains(QLatin1String(name)))
                qputenv(name, env.value(QLatin1String(name)).toLocal8Bit());
            else
                qunsetenv(name);
        }
        layout.vuno(QString(), QString());
        layout.write(QStringLiteral("教材/作品 その1.vnx"), "forward 10\r\n");
        log = layout.host(QStringLiteral("vuno.log"));
        qputenv("VUNO_TEST_LOG", log.toUtf8());
        l = std::make_unique<RealLauncher>();
        l->state.VUNOEXE = layout.win(QStringLiteral("VUNO/vuno.exe"));
        l->state.ZEPAHOZON = layout.win(QStringLiteral("home")) + QLatin1Char('\\');
        l->state.XX = 700;
        l->state.YY = 500;
    }
    void TearDown() override {
        for (qint64 pid : processesNaming(layout.host(QStringLiteral("VUNO"))))
            signalOwn(pid, SIGKILL, layout.host(QStringLiteral("VUNO")));
        l.reset();
        session.reset();
        for (const auto& [name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        qunsetenv("VUNO_TEST_LOG");
    }
    QString project() const { return layout.win(QStringLiteral("教材/作品 その1.vnx")); }
    // The visible, unowned window of one of `pids`.
    std::uint32_t windowOf(const std::vector<qint64>& pids) const {
        for (const TopLevelWindow& w : l->processes.topLevelWindows())
            if (std::find(pids.begin(), pids.end(), w.processId) != pids.end() && w.visible &&
                w.owner == 0)
                return w.id;
        return 0;
    }
    void report(const char* what, const QRect& at) const {
        std::cout << "[ placement ] " << sessionName(GetParam()) << ": " << what << " at "
                  << describe(at) << " (asked 0,0 700x500)\n";
    }

    std::unique_ptr<Desktop> session;
    std::vector<std::pair<const char*, QByteArray>> saved;
    Layout layout;
    QString log;
    std::unique_ptr<RealLauncher> l;
};

TEST_P(LauncherOnSession, StandInIsStartedOnceAndPlacedWhereTheCompositorLetsIt) {
    QElapsedTimer clock;
    clock.start();
    l->openers.SHELLVUNOE(l->state.VUNOEXE, project());
    const qint64 elapsed = clock.elapsed();
    const QStringList pids = logLines(log, QStringLiteral("pid"));
    ASSERT_EQ(pids.size(), 1);
    EXPECT_TRUE(l->fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(l->state.AppFLG, 0);
    const std::uint32_t window = windowOf({pids.first().toLongLong()});
    ASSERT_NE(window, 0u);
    QRect at;
    // A tiling compositor never gives the rectangle: a short look tells where the tile is.
    const bool placed = waitFor(
        [&] { return (at = outerRect(session->display(), window)) == QRect(0, 0, 700, 500); },
        GetParam() == SessionKind::Sway ? 500 : 5000);
    report("VUNO", at);
    std::cout << "[ placement ] " << sessionName(GetParam()) << ": start to placed " << elapsed
              << " ms\n";
    // A bare X server and GNOME's compositor place an X11 window where it is asked; a tiling
    // one such as sway keeps its tiles, which is its choice.
    if (GetParam() != SessionKind::Sway) {
        EXPECT_TRUE(placed) << describe(at);
    }
    EXPECT_TRUE(ProcessHandles().running(pids.first().toLongLong()));
}

INSTANTIATE_TEST_SUITE_P(Desktop, LauncherOnSession,
                         ::testing::Values(SessionKind::X11, SessionKind::Mutter,
                                           SessionKind::Sway),
                         [](const auto& info) { return std::string(sessionName(info.param)); });

// Only a Wayland session has the session bus through which the editor finds its running copy.
class LauncherOnWayland : public LauncherOnSession {};

// Debian's GTK editor as VUNO: it opens through XWayland, is found, and never ended; a second
// click hands the project to the running copy, which is no failure.
TEST_P(LauncherOnWayland, GtkProgramAsVunoIsStartedOnceAndNotEnded) {
    const QString exe = layout.host(QStringLiteral("VUNO/vuno.exe"));
    QFile::remove(exe);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/bin/mousepad"), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    l->openers.SHELLVUNOE(l->state.VUNOEXE, project());
    EXPECT_TRUE(l->fakes.dialogs.messages.isEmpty());
    const std::vector<qint64> first = processesNaming(exe);
    ASSERT_EQ(first.size(), 1U);
    const std::uint32_t window = windowOf(first);
    EXPECT_NE(window, 0u) << "the editor's window is not on the X display";
    if (window) report("mousepad", outerRect(session->display(), window));

    l->openers.SHELLVUNOE(l->state.VUNOEXE, project());
    EXPECT_TRUE(l->fakes.dialogs.messages.isEmpty());
    EXPECT_EQ(l->state.AppFLG, 0);
    QThread::msleep(200);
    EXPECT_EQ(processesNaming(exe), first);
}

INSTANTIATE_TEST_SUITE_P(Compositor, LauncherOnWayland,
                         ::testing::Values(SessionKind::Mutter, SessionKind::Sway),
                         [](const auto& info) { return std::string(sessionName(info.param)); });

} // namespace
} // namespace zepa::e2e
