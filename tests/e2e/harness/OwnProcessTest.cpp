// Signals by a noted pid reach the test's own process and never another that holds the id.

#include "OwnProcess.h"
#include "Harness.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

using namespace zepa::e2e;

namespace {

// The sleeper's child, once the shell has started it.
qint64 childOf(qint64 shell) {
    qint64 child = 0;
    waitFor(
        [&] {
            const QList<qint64> tree = processTree(shell);
            child = tree.size() > 1 ? tree[1] : 0;
            return child != 0;
        },
        10000);
    return child;
}

// A process that lives until it is killed, with `marker` in its environment or its command
// line, or nowhere. `group`: it leads a process group of its own, a child of its in it.
std::unique_ptr<QProcess> startSleeper(const QString& environmentMarker,
                                       const QString& commandMarker, bool group = false) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!environmentMarker.isEmpty()) env.insert(QStringLiteral("OWN_MARK"), environmentMarker);
    process->setProcessEnvironment(env);
    if (group) process->setChildProcessModifier([] { ::setsid(); });
    // The shell stays to wait for its child rather than becoming it.
    process->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("sleep 60 & wait"), QStringLiteral("sh"),
                    commandMarker});
    // Started is not yet run: the kernel gives a new program its command line and environment
    // a moment after the start is reported. Once the shell has started its child it has both.
    if (process->waitForStarted(10000)) childOf(process->processId());
    return process;
}

bool gone(qint64 pid) {
    const QByteArray stat = [pid] {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

TEST(OwnProcess, SignalsOnlyAProcessThatCarriesTheMarker) {
    const QTemporaryDir own;
    const QString marker = own.path();
    struct Case {
        const char* name;
        QString environment, command;
        bool signalled;
    };
    const Case cases[] = {
        {"marked in its environment", marker, QString(), true},
        {"marked on its command line", QString(), marker, true},
        // An id noted from the test's child, since taken by another process of the user.
        {"another's", QString(), QStringLiteral("/elsewhere"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto process = startSleeper(c.environment, c.command);
        ASSERT_EQ(process->state(), QProcess::Running);
        const OwnProcess held(process->processId(), marker);
        EXPECT_EQ(held.held(), c.signalled);
        EXPECT_EQ(signalOwn(process->processId(), SIGKILL, marker), c.signalled);
        if (c.signalled) {
            EXPECT_TRUE(waitFor([&] { return held.ended(); }, 10000));
            EXPECT_TRUE(process->waitForFinished(10000));
            EXPECT_EQ(process->exitStatus(), QProcess::CrashExit);
            EXPECT_FALSE(held.signal(SIGKILL)) << "the ended process is still held";
        } else {
            EXPECT_FALSE(process->waitForFinished(300));
        }
        process->kill();
        process->waitForFinished(10000);
    }
}

TEST(OwnProcess, RefusesAnEndedProcessAndTheIdsOfGroups) {
    const QTemporaryDir own;
    QProcess ended;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OWN_MARK"), own.path());
    ended.setProcessEnvironment(env);
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    EXPECT_FALSE(signalOwn(pid, SIGKILL, own.path()));
    // kill() takes these for the caller's group and every process it may signal.
    EXPECT_FALSE(signalOwn(0, 0, own.path()));
    EXPECT_FALSE(signalOwn(-1, 0, own.path()));
    EXPECT_FALSE(signalOwn(::getpid(), 0, QString()));
}

TEST(OwnProcess, SignalsTheGroupOfAnOwnLeaderOnly) {
    const QTemporaryDir own;
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "own leader" : "another's leader");
        const auto leader = startSleeper(ours ? own.path() : QString(), QString(), true);
        ASSERT_EQ(leader->state(), QProcess::Running);
        const qint64 child = childOf(leader->processId());
        ASSERT_NE(child, 0);
        EXPECT_EQ(signalOwnGroup(leader->processId(), SIGKILL, own.path()), ours);
        EXPECT_EQ(leader->waitForFinished(ours ? 10000 : 300), ours);
        EXPECT_EQ(waitFor([&] { return gone(child); }, ours ? 10000 : 300), ours);
        // Still unreaped, the leader holds the group's id.
        if (leader->state() != QProcess::NotRunning) ::kill(pid_t(-leader->processId()), SIGKILL);
        leader->waitForFinished(10000);
    }
    // A process of the group that does not lead it is no leader.
    const auto leader = startSleeper(own.path(), QString(), true);
    const qint64 child = childOf(leader->processId());
    ASSERT_NE(child, 0);
    EXPECT_FALSE(signalOwnGroup(child, SIGKILL, own.path()));
    EXPECT_TRUE(signalOwnGroup(leader->processId(), SIGKILL, own.path()));
    leader->waitForFinished(10000);
}
