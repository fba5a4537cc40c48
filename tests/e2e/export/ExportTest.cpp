/*
 * Has the program export its own folder to the desktop through a link on its start page, then runs
 * the exported executable and has that export itself in turn. Each run is a ProgramRun whose
 * window is found and driven through `screen`, while the HTTP server's record of beacon requests
 * tells when a page has loaded. The results are judged on disk: by known contents after the first
 * export, by fingerprints taken before and after the second. The order is fixed, because the
 * second and third runs start from the folder the first one wrote.
 */
#include "Harness.h"
#include "ProgramFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zepa::e2e;

namespace {

// Milliseconds; bounds the wait for a window and, separately, the wait for its page to load.
const int kStartTimeout = 60000;

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Each file below `root` with its content's hash, its inode and its change time: a file
// written again, even with the same bytes, shows.
QStringList fingerprint(const QString& root) {
    QStringList lines;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        struct stat info {};
        // `info` starts zeroed, so a file that can't be examined gives zeros, not leftover memory
        // that would differ between two calls.
        stat(QFile::encodeName(path).constData(), &info);
        lines << QStringLiteral("%1 %2 %3 %4.%5")
                     .arg(path.mid(root.size() + 1),
                          QString::fromLatin1(
                              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                  .toHex()))
                     .arg(info.st_ino)
                     .arg(info.st_ctim.tv_sec)
                     .arg(info.st_ctim.tv_nsec);
    }
    // The iterator promises no order, so without sorting two fingerprints of an unchanged folder
    // could differ.
    lines.sort();
    return lines;
}

int count(const QStringList& list, const QString& item) {
    return int(list.count(item));
}

class ExportE2E : public ProgramFixture {
protected:
    // Clicks the page's one big link, then answers the question that follows with Yes. The
    // pointer must move for the click to be sent, so each call aims a little lower.
    void exportFrom(quint32 window) {
        // Screen coordinates: the middle of the window, a third of the way down. For a window 800
        // high at the top of the screen the first click lands at y 266, the second at 286.
        const QRect place = screen.geometry(window);
        screen.click(place.x() + place.width() / 2,
                     place.y() + place.height() / 3 + 20 * clicks_++);
        // The whole title must match, so a window that merely has "ZEPA" somewhere in its title is
        // not taken for the question.
        const quint32 question = screen.waitForWindowTitled(QStringLiteral("ZEPA"), 15000);
        // This block runs only when the assertion fails, so the screenshot and the list of titles
        // show the screen at that moment.
        ASSERT_NE(question, 0u) << "no question; windows: " << [&] {
            QStringList titles;
            for (quint32 id : screen.windowsNamed(QString()))
                titles << screen.title(id);
            screen.screenshot(QDir::tempPath() + QStringLiteral("/e2e_export-failure.png"));
            return titles.join(QStringLiteral(" | ")).toStdString();
        }();
        screen.pressKey(question, QStringLiteral("Return"));
        ASSERT_TRUE(
            waitFor([&] { return !screen.windowsNamed(QString()).contains(question); }, 20000));
    }

    // Belongs to the test, not to one run, so the aim keeps moving down from the first program's
    // window to the copy's.
    int clicks_ = 0;
};

} // namespace

TEST_F(ExportE2E, TheExportedFolderRunsOnItsOwnAndCanExportItselfAgain) {
    layout.vuno("P", u("<TATE>600</TATE><YOKO>800</YOKO><OPEN1>教材\\index.html</OPEN1>"
                       "<NAME>作品</NAME>"));
    layout.write(u("P/VUNO/学年名.txt"), "roster names");
    layout.write(u("P/教材/はな.vnx"), "FD 10");
    // The link's target "みんな$" supplies the name of the desktop folder expected below, and its
    // large block leaves room for the shifting clicks.
    layout.page(u("P/教材/index.html"), server.url(QStringLiteral("/beacon")),
                u("<a href=\"みんな$\"><div style=\"width:700px;height:450px;background:#cdf\">"
                  "エクスポート</div></a>"));
    const QString program = layout.program(u("P/_zepa"));

    ProgramRun first(display, layout, &opener);
    first.start(program, layout.host("P"));
    quint32 window = screen.waitForWindow(layout.win(u("P/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << first.output().toStdString();
    // A window can be there before its content; the beacon shows that the page with the link has
    // been read before it is clicked.
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon"); }, kStartTimeout));
    exportFrom(window);
    const QString exported = layout.home() + u("/Desktop/みんな/教材.exe");
    ASSERT_TRUE(waitFor([&] { return QFileInfo(exported).isExecutable(); }, 20000));
    // The program is ended before the copied files are read, so the checks don't race with its
    // last writes.
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(first.waitForExit(20000));
    // The copy nests VUNO's folder in the material: P/VUNO/学年名.txt is expected under 教材/VUNO,
    // while P/教材/はな.vnx stays directly in 教材.
    EXPECT_EQ(layout.read(u("home/Desktop/みんな/教材/はな.vnx")), "FD 10");
    EXPECT_EQ(layout.read(u("home/Desktop/みんな/教材/VUNO/学年名.txt")), "roster names");
    EXPECT_TRUE(layout.exists(u("home/Desktop/みんな/教材/VUNO/ZEPAの設定.txt")));

    // Started from the desktop: the sub-folder layout, its own material, normal mode.
    const QString desk = layout.home() + u("/Desktop/みんな");
    ProgramRun copy(display, layout, &opener);
    copy.start(exported, desk);
    window = screen.waitForWindow(layout.win(u("home/Desktop/みんな/教材/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << copy.output().toStdString();
    // The first run's request is still on record, so requested() would be true at once; the copy's
    // own load is the second one.
    ASSERT_TRUE(
        waitFor([&] { return count(server.requests(), u("/beacon")) == 2; }, kStartTimeout));
    // Taken once the copy's page has loaded, so that what it writes while starting up stays out of
    // the comparison.
    const QStringList before = fingerprint(desk);
    exportFrom(window);
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(copy.waitForExit(20000)) << copy.output().toStdString();
    EXPECT_FALSE(layout.exists(u("home/Desktop/みんな/教材/作品/ZEPADATE.csv")))
        << "the copy runs in normal mode";
    EXPECT_EQ(fingerprint(desk), before) << "exporting itself again rewrote files";

    // A third start shows that the folder still runs after it was exported onto itself.
    ProgramRun again(display, layout, &opener);
    again.start(exported, desk);
    window = screen.waitForWindow(layout.win(u("home/Desktop/みんな/教材/作品/")), kStartTimeout);
    ASSERT_NE(window, 0u) << again.output().toStdString();
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(again.waitForExit(20000));
}
