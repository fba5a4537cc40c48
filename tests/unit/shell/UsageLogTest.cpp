/*
 * Runs FormClose against a fake platform and checks the usage log it leaves in the save folder,
 * and what the window tells the pupil. The fixture holds a state for which a log is due: the start
 * line is already in CSVDATA, and the fake desktop's clock supplies the end time. The tests then
 * change one circumstance each, such as the mode, an earlier log, a full disk or a share that
 * hangs. For the last, the file access given to worker threads blocks on a shared server object
 * until the test releases it.
 */
#include "shell/UsageLog.h"
#include "fakes/FakePlatform.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace zepa;
using namespace zepa::testing;

class UsageLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.DL = true;
        state.programFile = QString::fromUtf8("Z:\\srv\\_教材.exe");
        // No backslash at the end here, yet the log's folder line ends in one: the close adds it.
        state.VUNOEDIR = QString::fromUtf8("Z:\\srv\\教材\\VUNO");
        state.ZEPAHOZON = dir.win("作品\\");
        dir.mkdir("作品");
        // The start line ends in a bare CR; the LF after it appears only in the written file.
        state.CSVDATA = usageLogStartLine("2026/12/15 8:30:00");
        test.desktop.now = "2026/12/15 10:45:59";
    }
    TempDir dir;
    TestPlatform test;
    // Built from members of test, so it must stay declared after it: members are initialised in
    // the order of declaration.
    TextFiles text{test.files, test.ansi};
    RecordingWindow window;
    MainState state;
};

TEST_F(UsageLogTest, ClassroomCloseWritesFourLinesInAnsiWithCrLf) {
    FormClose(state, text, test.platform(), window);
    const QString expected = QString::fromUtf8("ZEPA=,Z:\\srv\\_教材.exe\r\n"
                                               "VUNOフォルダ=,Z:\\srv\\教材\\VUNO\\\r\n"
                                               "開始時刻=,2026/12/15,8:30:00\r\n"
                                               "終了時刻=,2026/12/15,10:45:59\r\n");
    // Compares raw bytes, so a wrong encoding or a lone CR or LF fails too.
    EXPECT_EQ(dir.read("作品/ZEPADATE.csv"), test.ansi.encode(expected));
    EXPECT_EQ(window.notices, QStringList{QString::fromUtf8("おわります|--- おまちください ---")});
}

TEST_F(UsageLogTest, NoLogWhenItMustNotBeWritten) {
    struct Case {
        const char* why;
        std::function<void(MainState&)> change;
    } cases[] = {
        {"normal mode", [](MainState& s) { s.DL = false; }},
        {"read-only medium", [](MainState& s) { s.DVD = true; }},
        {"save folder never composed",
         [](MainState& s) {
             // With no folder, a log path would shrink to the bare file name, relative to the
             // current folder.
             s.ZEPAHOZON.clear();
             s.CSVDATA.clear();
         }},
    };
    for (const Case& c : cases) {
        MainState changed = state;
        c.change(changed);
        RecordingWindow w;
        const QString before = QDir::currentPath();
        // A log written without a folder would land here, where the second exists check finds it.
        // The current folder belongs to the whole process, so it is put back after the close.
        QDir::setCurrent(dir.host());
        FormClose(changed, text, test.platform(), w);
        QDir::setCurrent(before);
        EXPECT_FALSE(dir.exists("作品/ZEPADATE.csv")) << c.why;
        EXPECT_FALSE(dir.exists("ZEPADATE.csv")) << c.why;
        EXPECT_EQ(w.notices.size(), 1) << c.why << ": the goodbye notice shows in every case";
    }
}

TEST_F(UsageLogTest, AnExistingLogIsNeverOverwrittenAtClose) {
    dir.write("作品/ZEPADATE.csv", "earlier");
    FormClose(state, text, test.platform(), window);
    EXPECT_EQ(dir.read("作品/ZEPADATE.csv"), "earlier");
}

TEST_F(UsageLogTest, FieldsAreCutFromTheDateAndTimeText) {
    EXPECT_EQ(dateField("2026/01/02 23:59:58"), "2026/01/02");
    EXPECT_EQ(timeField("2026/01/02 23:59:58"), "23:59:58");
    // The hour has no leading zero: the time is seven characters here, not eight.
    EXPECT_EQ(timeField("2026/01/02 9:05:07"), "9:05:07");
    EXPECT_EQ(usageLogStartLine("2026/01/02 9:05:07"),
              QString::fromUtf8("開始時刻=,2026/01/02,9:05:07\r"));
}

// A save folder filled to its last block: the log is not written and the pupil is told so in
// one sentence; the works there stay as they were.
TEST_F(UsageLogTest, AFullDiskKeepsTheLogOutAndSaysSo) {
    SmallDisk disk(dir.host("作品"), 64 << 10);
    // Stops the test here, since without the small disk the folder would not be full.
    ASSERT_TRUE(disk.mounted()) << "tmpfs could not be mounted";
    // Written after the mount, which would hide an earlier file, and before the filler takes the
    // remaining space.
    dir.write("作品/NEW1.vnx", "work");
    disk.fill("filler");
    FormClose(state, text, test.platform(), window);
    EXPECT_FALSE(dir.exists("作品/ZEPADATE.csv"));
    EXPECT_EQ(window.notices.last(), kFullDiskLog + QLatin1Char('|'));
    EXPECT_EQ(dir.read("作品/NEW1.vnx"), "work");
    // Hidden files are listed as well, so a leftover with a dot name would show. QDir sorts by
    // name ignoring case, which puts "filler" before "NEW1.vnx".
    EXPECT_EQ(QDir(dir.host("作品")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"filler", "NEW1.vnx"}));
}

namespace {

// The server behind the save folder's share: it stops answering until it is let go again.
struct StoppedServer {
    void wait() {
        std::unique_lock lock(mutex);
        reached = true;
        // The predicate guards against spurious wake-ups. Since stopped stays false after
        // answer(), later calls pass straight through.
        answers.wait(lock, [this] { return !stopped; });
    }
    void answer() {
        const std::lock_guard lock(mutex);
        // Changed under the lock, so a waiter cannot miss the notification between testing stopped
        // and going to sleep.
        stopped = false;
        answers.notify_all();
    }
    std::mutex mutex;
    std::condition_variable answers;
    bool stopped = true;
    bool reached = false;
};

// A worker's calls into the share wait for its server; the window's own calls never reach it.
class HangingShareFiles : public PosixFiles {
public:
    explicit HangingShareFiles(std::shared_ptr<StoppedServer> server)
        : PosixFiles(PathMapper()), server_(std::move(server)) {}
    bool fileExists(const QString& path) const override {
        server_->wait();
        return PosixFiles::fileExists(path);
    }
    bool writeAll(const QString& path, const QByteArray& bytes) override {
        server_->wait();
        return PosixFiles::writeAll(path, bytes);
    }

private:
    // Shared, because a worker may still be blocked in wait() after the close has returned; the
    // mutex must live as long as its user.
    std::shared_ptr<StoppedServer> server_;
};
class FilesOnAStoppedShare : public PosixFiles {
public:
    FilesOnAStoppedShare() : PosixFiles(PathMapper()) {}
    // Each call gives a new object, but they share one server, so a single answer() releases them
    // together.
    std::unique_ptr<Files> forWorkerThread() const override {
        return std::make_unique<HangingShareFiles>(server);
    }
    std::shared_ptr<StoppedServer> server = std::make_shared<StoppedServer>();
};

} // namespace

// The close box pressed while the share hangs: the window goes after the notice, the close
// ends after its wait, and the log still comes once the server answers while the process lives.
TEST_F(UsageLogTest, AHungSaveFolderHoldsTheCloseNoLongerThanItsWait) {
    FilesOnAStoppedShare files;
    const Platform own = test.platform();
    // Only the file access differs from the fixture's platform.
    Platform onShare{files,      own.ansi,      own.shell,   own.processes, own.transfers,
                     own.screen, own.clipboard, own.dialogs, own.feedback,  own.desktop};
    QStringList steps;
    int served = 0;
    QElapsedTimer took;
    took.start();
    // The braces hold the step that lets the window go, the step run repeatedly during the wait,
    // and the limit of 300 ms.
    const UsageLogEnd end = FormClose(state, text, onShare, window,
                                      {[&] { steps << "left with " + window.notices.join(','); },
                                       [&] { ++served; }, std::chrono::milliseconds(300)});
    EXPECT_EQ(end, UsageLogEnd::NoAnswer);
    EXPECT_GE(took.elapsed(), 300);
    EXPECT_LT(took.elapsed(), 3000);
    // A single entry: the window was let go once, with the notice already shown.
    EXPECT_EQ(steps, QStringList{QString::fromUtf8("left with おわります|--- おまちください ---")});
    EXPECT_GT(served, 0) << "the window's events are served while it waits";
    EXPECT_TRUE(files.server->reached);
    EXPECT_EQ(window.notices.size(), 1) << "no message for a log that may still come";
    EXPECT_FALSE(dir.exists("作品/ZEPADATE.csv"));

    files.server->answer();
    // Polls at 10 ms steps and gives up after 10 seconds, so a log that never comes fails the test
    // instead of hanging it.
    const QDeadlineTimer deadline(10000);
    while (!dir.exists("作品/ZEPADATE.csv") && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(dir.read("作品/ZEPADATE.csv").endsWith("10:45:59\r\n"))
        << "the end is the close's moment, not the write's";
}
