// The harness's desktops: each kind comes up with what its programs need and leaves nothing
// behind.

#include "Harness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

using namespace zepa::e2e;

namespace {

QByteArray run(const Desktop& desktop, const QString& program, const QStringList& args,
               int* exitCode) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    desktop.addTo(env);
    process.setProcessEnvironment(env);
    process.start(program, args);
    process.waitForFinished(30000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

class SessionE2E : public ::testing::TestWithParam<SessionKind> {};

TEST_P(SessionE2E, ComesUpForItsProgramsAndLeavesNothingBehind) {
    auto session = std::make_unique<WaylandSession>(GetParam(), QSize(1024, 768));
    ASSERT_TRUE(session->ok()) << session->failure().toStdString();
    const QString display = session->display();
    const qint64 compositor = session->compositorPid();
    const QString runtime = session->runtimeDir();

    // An X client of the session reaches its XWayland and sees the screen's size.
    int code = -1;
    EXPECT_EQ(
        run(*session, QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}, &code)
            .trimmed(),
        "1024 768");
    EXPECT_EQ(code, 0);
    // The compositor's own socket and the session bus are where the environment says.
    EXPECT_TRUE(QFileInfo(runtime + QLatin1Char('/') + session->waylandDisplay()).exists());
    run(*session, QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
         QStringLiteral("org.freedesktop.DBus.ListNames")},
        &code);
    EXPECT_EQ(code, 0);
    QProcessEnvironment env;
    session->addTo(env);
    EXPECT_EQ(env.value(QStringLiteral("XDG_SESSION_TYPE")), QStringLiteral("wayland"));

    session.reset();
    EXPECT_NE(::kill(pid_t(compositor), 0), 0) << "the compositor still runs";
    EXPECT_FALSE(QFileInfo::exists(runtime));
    const QString number = display.mid(1);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)));
    // Nor a portal, PipeWire or bus of the session: every one of them had its runtime folder.
    const QByteArray mark = "XDG_RUNTIME_DIR=" + runtime.toLocal8Bit() + '\0';
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().contains(mark))
            ADD_FAILURE() << "process " << pid.toStdString() << " of the session still runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Compositor, SessionE2E,
                         ::testing::Values(SessionKind::Mutter, SessionKind::Sway),
                         [](const auto& info) { return sessionName(info.param); });

} // namespace
