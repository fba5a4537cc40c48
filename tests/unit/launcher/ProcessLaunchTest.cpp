#include "launcher/ProcessLaunch.h"
#include "ScriptedProcesses.h"
#include "fakes/FakePlatform.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Equals the process id ScriptedProcesses returns by default; the tests that leave startPids alone
// rely on this.
constexpr qint64 pid = 4242;

// By default the window has no owner (0) and is visible, the two properties that let it count as a
// main window.
TopLevelWindow window(std::uint32_t id, qint64 processId, std::uint32_t owner = 0,
                      bool visible = true) {
    return TopLevelWindow{id, processId, owner, visible};
}

// The listed windows from enumeration `from` on.
std::function<std::vector<TopLevelWindow>(int)> from(int first,
                                                     std::vector<TopLevelWindow> windows) {
    // Captures by value because the returned function is called long after the arguments are gone.
    // Enumerations are numbered from 1, so from(1, ...) lists the windows at once.
    return [first, windows](int n) { return n >= first ? windows : std::vector<TopLevelWindow>{}; };
}

struct RunCase {
    const char* name;
    std::vector<qint64> startPids;
    std::vector<ReadyState> ready;
    std::function<std::vector<TopLevelWindow>(int)> windows;
    std::optional<WindowId> expected;
    int polls;
    bool terminated;
    // How the start ends when no window is expected.
    LaunchEnd end = LaunchEnd::Failed;
    std::function<void(ScriptedProcesses&)> setup = {};
    // A program found ended sleeps once more than it enumerates.
    bool endsInThePolls = false;
};

class RunExeFileTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunExeFileTest, FindsTheWindowOrEndsTheProgram) {
    const RunCase& c = GetParam();
    ScriptedProcesses processes;
    processes.startPids = c.startPids;
    processes.readyAnswers = c.ready;
    processes.windowsAt = c.windows;
    if (c.setup) c.setup(processes);
    RecordingWindow mainWindow;
    std::vector<int> sleeps;

    const auto found =
        RunExeFile(processes, mainWindow, QStringLiteral("Z:\\V\\vuno.exe"),
                   QStringLiteral("Z:\\w\\a b.vnx"), [&](int ms) { sleeps.push_back(ms); });

    EXPECT_EQ(found.window, c.expected);
    EXPECT_EQ(found.end, c.expected ? LaunchEnd::Window : c.end);
    EXPECT_EQ(processes.starts, QStringList{QStringLiteral("Z:\\V\\vuno.exe|Z:\\w\\a b.vnx|")});
    EXPECT_EQ(processes.enumerations, c.polls);
    // Each poll sleeps 100 ms before it looks.
    EXPECT_EQ(sleeps, std::vector<int>(std::size_t(c.polls + (c.endsInThePolls ? 1 : 0)), 100));
    EXPECT_EQ(processes.terminated,
              c.terminated ? std::vector<qint64>{pid} : std::vector<qint64>{});
    // Events are served after every 50 ms of the ready wait.
    EXPECT_EQ(mainWindow.eventRounds, int(processes.readyWaits.size()));
    for (int ms : processes.readyWaits)
        EXPECT_EQ(ms, 50);
}

const auto T = ReadyState::Timeout;
const auto R = ReadyState::Ready;
const auto F = ReadyState::Failed;

INSTANTIATE_TEST_SUITE_P(
    Cases, RunExeFileTest,
    ::testing::Values(
        RunCase{"StartFails", {0}, {}, from(1, {window(7, 0)}), std::nullopt, 0, false},
        RunCase{"ReadyFails", {pid}, {T, F}, from(1, {window(7, pid)}), std::nullopt, 0, true},
        RunCase{"WindowAtFirstPoll", {pid}, {T, T, R}, from(1, {window(7, pid)}), 7, 1, false},
        RunCase{"WindowAtPoll101", {pid}, {R}, from(101, {window(7, pid)}), 7, 101, false},
        RunCase{
            "WindowAtPoll102", {pid}, {R}, from(102, {window(7, pid)}), std::nullopt, 101, true},
        RunCase{"OwnedWindowDoesNotCount",
                {pid},
                {R},
                from(1, {window(7, pid, 9)}),
                std::nullopt,
                101,
                true},
        RunCase{"HiddenWindowDoesNotCount",
                {pid},
                {R},
                from(1, {window(7, pid, 0, false)}),
                std::nullopt,
                101,
                true},
        RunCase{"OtherProcessDoesNotCount",
                {pid},
                {R},
                from(1, {window(7, pid + 1)}),
                std::nullopt,
                101,
                true},
        RunCase{"FirstQualifyingFromTheTopWins",
                {pid},
                {R},
                from(1, {window(5, pid, 3), window(6, pid + 1), window(7, pid), window(8, pid)}),
                7,
                1,
                false},
        // A wrapper script's program: a child of the started process, or one that outlives it.
        RunCase{"WindowOfAChild",
                {pid},
                {R},
                from(1, {window(6, pid + 1), window(7, pid + 5)}),
                7,
                1,
                false,
                LaunchEnd::Window,
                [](ScriptedProcesses& p) { p.children = {pid + 5}; }},
        RunCase{"WindowOfAProcessLeftBehind",
                {pid},
                {R},
                from(3, {window(7, pid + 5)}),
                7,
                3,
                false,
                LaunchEnd::Window,
                [](ScriptedProcesses& p) {
                    p.endsAfter = 1;
                    p.exitCode = 0;
                    p.children = {pid + 5};
                    p.childrenOutlive = true;
                }},
        // A single-instance program hands the work to its running copy and ends well.
        RunCase{"EndsWellAtOnce",
                {pid},
                {T, F},
                from(1, {window(7, pid + 1)}),
                std::nullopt,
                0,
                false,
                LaunchEnd::HandedOver,
                [](ScriptedProcesses& p) {
                    p.endedAtStart = true;
                    p.exitCode = 0;
                }},
        RunCase{"EndsWellDuringThePolls",
                {pid},
                {R},
                from(1, {}),
                std::nullopt,
                2,
                false,
                LaunchEnd::HandedOver,
                [](ScriptedProcesses& p) {
                    p.endsAfter = 2;
                    p.exitCode = 0;
                },
                true},
        RunCase{"EndsBadly",
                {pid},
                {R},
                from(1, {}),
                std::nullopt,
                2,
                true,
                LaunchEnd::Failed,
                [](ScriptedProcesses& p) { p.endsAfter = 2; },
                true},
        RunCase{"KilledBySignal",
                {pid},
                {R},
                from(1, {}),
                std::nullopt,
                2,
                true,
                LaunchEnd::Failed,
                [](ScriptedProcesses& p) {
                    p.endsAfter = 2;
                    p.exitCode = std::nullopt;
                },
                true},
        // Ended well but its program goes on without a window: ended like any other.
        RunCase{"LeftBehindWithoutWindow",
                {pid},
                {R},
                from(1, {}),
                std::nullopt,
                101,
                true,
                LaunchEnd::Failed,
                [](ScriptedProcesses& p) {
                    p.endsAfter = 1;
                    p.exitCode = 0;
                    p.children = {pid + 5};
                    p.childrenOutlive = true;
                }},
        // On Wayland a program that runs may show its window where it cannot be seen.
        RunCase{"RunsOutOfSight",
                {pid},
                {R},
                from(1, {window(7, pid + 1)}),
                std::nullopt,
                101,
                false,
                LaunchEnd::LeftRunning,
                [](ScriptedProcesses& p) { p.seesAll = false; }},
        RunCase{"OutOfSightButEndedBadly",
                {pid},
                {R},
                from(1, {}),
                std::nullopt,
                2,
                true,
                LaunchEnd::Failed,
                [](ScriptedProcesses& p) {
                    p.seesAll = false;
                    p.endsAfter = 2;
                },
                true},
        // On X a window id can equal a process id: found all the same.
        RunCase{"WindowIdEqualToProcessId",
                {pid},
                {R},
                from(1, {window(std::uint32_t(pid), pid)}),
                WindowId(pid),
                1,
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunExeFile, ProgramThatEndsDuringThePollsIsNotWaitedFor) {
    ScriptedProcesses processes;
    processes.endsAfter = 3;
    RecordingWindow mainWindow;
    EXPECT_EQ(
        RunExeFile(processes, mainWindow, QStringLiteral("Z:\\v.exe"), QString(), [](int) {}).end,
        LaunchEnd::Failed);
    EXPECT_EQ(processes.enumerations, 3);
    EXPECT_EQ(processes.terminated, std::vector<qint64>{pid});
}

TEST(RunExeFile, ClosingDuringTheReadyWaitLeavesTheProgramRunning) {
    ScriptedProcesses processes;
    processes.readyAnswers = {T, T, T, R};
    processes.windowsAt = from(1, {window(7, pid)});
    RecordingWindow mainWindow;
    processes.onWait = [&](int wait) { mainWindow.isClosing = wait == 2; };
    EXPECT_EQ(
        RunExeFile(processes, mainWindow, QStringLiteral("Z:\\v.exe"), QString(), [](int) {}).end,
        LaunchEnd::Failed);
    EXPECT_EQ(processes.readyWaits.size(), 2U);
    EXPECT_EQ(processes.enumerations, 0);
    EXPECT_TRUE(processes.terminated.empty());
}

TEST(SetPositionSize, PlacesTheOuterRectangleAndRaises) {
    ScriptedProcesses processes;
    FakeDialogs dialogs;
    SetPositionSize(processes, dialogs, 7, 0, 0, 800, 600);
    ASSERT_EQ(processes.placed.size(), 1U);
    EXPECT_EQ(processes.placed[0].window, 7U);
    // The last four arguments are left, top, width and height, in the order QRect takes them.
    EXPECT_EQ(processes.placed[0].rect, QRect(0, 0, 800, 600));
    EXPECT_EQ(processes.fronts, std::vector<std::uint32_t>{7});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(SetPositionSize, NoWindowOnlyAsksToClickAgain) {
    ScriptedProcesses processes;
    FakeDialogs dialogs;
    // An empty id is what RunExeFile returns when it finds no window, so its result can be passed
    // on unchecked.
    SetPositionSize(processes, dialogs, std::nullopt, 0, 0, 800, 600);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("もう一度クリックしてください．　")});
    EXPECT_TRUE(processes.placed.empty());
    EXPECT_TRUE(processes.fronts.empty());
}

} // namespace
