#include "navigation/NavigationFilter.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/TextMatchers.h"
#include "fakes/Utf8.h"
#include "navigation/NavigationOrigins.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <optional>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Everything the filter made happen, in order, in one list.
struct Log {
    QStringList lines;
    void add(const QString& line) { lines << line; }
};

class LogShell : public Shell {
public:
    explicit LogShell(Log& log) : log_(log) {}
    bool open(const QString& target, const QString&, const QString&) override {
        log_.add(QStringLiteral("open ") + target);
        return true;
    }
    bool isProgram(const QString&) const override { return false; }
    bool run(const QString& program, const QStringList& arguments, const QString&) override {
        log_.add(QStringLiteral("run ") + program + QLatin1Char(' ') + arguments.join(u' '));
        return true;
    }

private:
    Log& log_;
};

class LogFeedback : public FakeFeedback {
public:
    explicit LogFeedback(Log& log) : log_(log) {}
    void beep() override { log_.add(QStringLiteral("beep")); }

private:
    Log& log_;
};

class LogDialogs : public FakeDialogs {
public:
    explicit LogDialogs(Log& log) : log_(log) {}
    bool askYesNo(const QString& text) override {
        log_.add(QStringLiteral("ask ") + text);
        return answerYes;
    }
    void error(const QString& text) override { log_.add(QStringLiteral("error ") + text); }

private:
    Log& log_;
};

// Answers each fetch from the event loop: the addresses in `served` with their bytes, every
// other address as a failed transfer.
class LogTransfers : public Transfers {
public:
    LogTransfers(Log& log, Files& files) : log_(log), files_(files) {}
    void fetch(const QString& address, const QString& file, const QByteArray& userAgent,
               const Progress&, const Done& done) override {
        log_.add(QStringLiteral("fetch ") + address + QStringLiteral(" -> ") + file);
        EXPECT_EQ(userAgent, "MyApp");
        const auto found = served.find(address);
        const std::optional<QByteArray> body =
            found == served.end() ? std::nullopt : std::optional(found->second);
        QMetaObject::invokeMethod(
            qApp,
            [this, file, body, done] {
                const bool stored = body && files_.writeAll(file, *body);
                done(stored);
            },
            Qt::QueuedConnection);
    }
    void abortAll() override {}
    std::map<QString, QByteArray> served;

private:
    Log& log_;
    Files& files_;
};

class LogWindow : public RecordingWindow {
public:
    explicit LogWindow(Log& log) : log_(log) {}
    void MATE(const QString& line1, const QString& line2) override {
        log_.add(QStringLiteral("notice ") + line1 + QLatin1Char('|') + line2);
    }
    void OWARI() override { log_.add(QStringLiteral("OWARI")); }
    void navigate(const QString& address) override {
        log_.add(QStringLiteral("navigate ") + address);
        if (onNavigate) onNavigate(address);
    }
    std::function<void(const QString&)> onNavigate;

private:
    Log& log_;
};

class LogBrowser : public NavigationWindow, public DesktopCopier {
public:
    explicit LogBrowser(Log& log) : log_(log) {}
    void DTPCOPY(const QString& F1, const QString& FF, const QString& F2,
                 const QString& VN) override {
        log_.add(QStringLiteral("DTPCOPY %1|%2|%3|%4").arg(F1, FF, F2, VN));
    }
    void setAddressText(const QString& text) override {
        log_.add(QStringLiteral("address ") + text);
    }

private:
    Log& log_;
};

class LogOpeners : public Openers {
public:
    explicit LogOpeners(Log& log) : log_(log) {}
    void SHELLVUNOE(const QString& F1, const QString& F2) override {
        log_.add(QStringLiteral("VUNO ") + F1 + QLatin1Char('|') + F2);
    }
    void EXE123(const QString& FF, const QString& F2) override {
        log_.add(QStringLiteral("EXE ") + FF + QLatin1Char('|') + F2);
    }
    void HIRAKU() override {}

private:
    Log& log_;
};

const QString kWeb = QStringLiteral("http://127.0.0.1:9/w/");

class NavigationFilterTest : public ::testing::Test {
protected:
    NavigationFilterTest() {
        state.HOZON = u("作品");
        state.ZEPAHOZON = dir.win(u("save/作品")) + QLatin1Char('\\');
        state.VUNOEDIR = dir.win(QStringLiteral("VUNO"));
        state.VUNOEXE = state.VUNOEDIR + QStringLiteral("\\vuno.exe");
        dir.write(QStringLiteral("VUNO/vuno.exe"), "stand-in");
        dir.mkdir(QStringLiteral("VUNO/Graphics"));
        dir.write(u("教材/しかく.vnx"), "FD 10");
        dir.write(u("教材/a b.txt"), "words");
        dir.write(u("教材/tool.exe"), "#!/bin/sh\n");
        dir.write(u("教材/my_tool.exe"), "#!/bin/sh\n");
        dir.write(u("教材/pack.zip"), "PK");
        dir.write(u("教材/m.css"), "pic.bmp#Graphics&");
        dir.write(u("教材/pic.bmp"), "BM");
        dir.write(u("教材/plain.css"), "body {}");
        dir.write(u("教材/page.html"), "<p>");
        dir.mkdir(u("教材/sub"));
        transfers.served[kWeb + QStringLiteral("p.vnx")] = "FD 20";
        transfers.served[kWeb + QStringLiteral("w%20x.txt")] = "text";
        transfers.served[kWeb + QStringLiteral("pack.zip")] = "PK";
        transfers.served[kWeb + QStringLiteral("run.exe")] = "#!/bin/sh\n";
        transfers.served[kWeb + QStringLiteral("m.css")] = "pic.bmp#Graphics&";
        transfers.served[kWeb + QStringLiteral("pic.bmp")] = "BM web";
        transfers.served[kWeb + QStringLiteral("a.txt")] = "a";
        transfers.served[kWeb + QStringLiteral("b.txt")] = "b";
        transfers.served[kWeb + QStringLiteral("ok.txt")] = "ok";
        transfers.served[kWeb + u("日本語.vnx")] = "FD 30";
    }

    // The browser's form of a file in the material folder.
    QString local(const QString& name) const {
        QString address = QStringLiteral("file:///") + dir.win(u("教材/") + name);
        address.replace(u'\\', u'/');
        address.replace(u' ', QStringLiteral("%20"));
        return address;
    }

    // Asks the filter as the browser would, then lets the queued work run to its end.
    bool ask(const QString& URL, NavigationKind kind = NavigationKind::Link,
             const QString& currentPage = {}, bool mainFrame = true) {
        NavigationRequest request;
        request.URL = URL;
        request.initiator =
            NavigationOrigins::ofPage(currentPage.isEmpty() ? local(u("page.html")) : currentPage);
        request.kind = kind;
        request.mainFrame = mainFrame;
        const bool go = filter.decide(request);
        inCall = log.lines;
        settle();
        return go;
    }

    // Serves the event loop until nothing more happens for a while.
    void settle() {
        QElapsedTimer quiet;
        quiet.start();
        qsizetype seen = -1;
        while (quiet.elapsed() < 60) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (log.lines.size() != seen) {
                seen = log.lines.size();
                quiet.restart();
            }
            QThread::msleep(2);
        }
    }

    // The log with the temporary folder written as "@".
    QStringList effects() const { return atRoot(log.lines); }
    QStringList atRoot(QStringList lines) const {
        for (QString& line : lines)
            line.replace(dir.win(), QStringLiteral("@"));
        for (QString& line : lines)
            line.replace(QString(dir.win()).replace(u'\\', u'/'), QStringLiteral("@"));
        return lines;
    }

    TempDir dir;
    Log log;
    TestPlatform test;
    LogShell shell{log};
    LogFeedback feedback{log};
    LogDialogs dialogs{log};
    LogTransfers transfers{log, test.files};
    Platform platform{test.files,  test.ansi,      shell,   test.processes, transfers,
                      test.screen, test.clipboard, dialogs, feedback,       test.desktop};
    MainState state;
    LogWindow window{log};
    LogBrowser browser{log};
    LogOpeners openers{log};
    TextFiles text{test.files, test.ansi};
    Downloads downloads{state, platform, window, text};
    NavigationFilter filter{state, platform, window, browser, openers, downloads, browser};
    QStringList inCall; ///< what happened before the filter's answer
};

const QString kVuno = QStringLiteral("VUNO @\\VUNO\\vuno.exe|");
const QString kFetching = u("notice 作品にダウンロードします。|");
const QString kStarting = u("notice 作品にダウンロードして、はじめます。|");

} // namespace

// One row per behaviour: the link, the mode, whether the browser may go on at once, and what
// happened afterwards, in order ("@" is the temporary folder, "navigate" the second, marked
// request of a queued pass).
TEST_F(NavigationFilterTest, EachRowOfTheFilterLocalAndWebInBothModes) {
    const QString page = local(u("page.html"));
    struct Case {
        const char* what;
        QString URL;
        bool classroom;
        bool goesOn;
        QStringList effects;
    };
    const Case cases[] = {
        // Row 1: "@" opens the target without it in the shell; local targets as paths.
        {"web @",
         kWeb + QStringLiteral("x.exe@"),
         false,
         false,
         {QStringLiteral("open ") + kWeb + QStringLiteral("x.exe")}},
        {"local @", local(u("tool.exe@")), false, false, {u("open @\\教材\\tool.exe")}},
        // Row 2: the outside sites.
        {"video site",
         QStringLiteral("https://www.youtube.com/watch?v=1"),
         false,
         false,
         {QStringLiteral("open https://www.youtube.com/watch?v=1")}},
        {"short video site",
         QStringLiteral("https://youtu.be/abc"),
         false,
         false,
         {QStringLiteral("open https://youtu.be/abc")}},
        {"LOGO site",
         QStringLiteral("http://vuno.example.jp/dl.html"),
         false,
         false,
         {QStringLiteral("open http://vuno.example.jp/dl.html")}},
        {"LOGO site's /logo1 area",
         QStringLiteral("http://vuno.example.jp/logo1/a.html"),
         false,
         true,
         {QStringLiteral("address http://vuno.example.jp/logo1/a.html")}},
        {"related site",
         QStringLiteral("http://logo-club.example.jp/"),
         false,
         false,
         {QStringLiteral("open http://logo-club.example.jp/")}},
        // Rows 3 and 4: desktop copy and export, from the converted path.
        {"desktop copy",
         local(u("sub/みんな!")),
         false,
         false,
         {u("DTPCOPY @\\教材\\sub|sub|みんな|")}},
        {"desktop export",
         local(u("sub/みんな$")),
         true,
         false,
         {u("DTPCOPY @\\教材\\sub|sub|みんな|@\\VUNO")}},
        // Row 5: a missing local file beeps inside the call, and nothing else.
        {"missing page", local(u("missing.htm")), false, false, {QStringLiteral("beep")}},
        {"missing page, anchor",
         local(u("missing.html#top")),
         false,
         false,
         {QStringLiteral("beep")}},
        // A local link's anchor is cut before the extension is read, dots and all.
        {"missing page, dotted anchor",
         local(u("missing.html#module-dbm.dumb")),
         false,
         false,
         {QStringLiteral("beep")}},
        {"missing program before its +",
         local(u("none.exe+x")),
         false,
         false,
         {QStringLiteral("beep")}},
        // Row 6: a local folder.
        {"local folder", local(u("sub/")), false, false, {u("open @\\教材\\sub\\")}},
        // Row 7: manifests; one that is not goes on to the rows after it.
        {"web manifest",
         kWeb + QStringLiteral("m.css"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + QStringLiteral("m.css -> @\\VUNO\\~"),
          kFetching,
          QStringLiteral("fetch ") + kWeb +
              QStringLiteral("pic.bmp -> @\\VUNO\\Graphics\\pic.bmp")}},
        {"local manifest", local(u("m.css")), false, false, {}},
        {"local manifest, classroom", local(u("m.css")), true, false, {}},
        {"local style sheet",
         local(u("plain.css")),
         false,
         false,
         {QStringLiteral("address ") + local(u("plain.css")),
          QStringLiteral("navigate ") + local(u("plain.css"))}},
        // Row 8: projects.
        {"local project", local(u("しかく.vnx")), false, false, {kVuno + u("@\\教材\\しかく.vnx")}},
        {"local project, classroom",
         local(u("しかく.vnx")),
         true,
         false,
         {kVuno + u("@\\save\\作品\\しかく.vnx")}},
        {"web project",
         kWeb + QStringLiteral("p.vnx"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("p.vnx -> @\\save\\作品\\p.vnx"),
          kVuno + u("@\\save\\作品\\p.vnx")}},
        {"web project, Japanese name",
         kWeb + u("日本語.vnx"),
         true,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("日本語.vnx -> @\\save\\作品\\日本語.vnx"),
          kVuno + u("@\\save\\作品\\日本語.vnx")}},
        {"web project that cannot be fetched",
         kWeb + QStringLiteral("gone.vnx"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("gone.vnx -> @\\save\\作品\\gone.vnx"),
          QStringLiteral("address ") + kWeb + QStringLiteral("gone.vnx"),
          QStringLiteral("navigate ") + kWeb + QStringLiteral("gone.vnx")}},
        // Row 9: material files.
        {"local material", local(u("a b.txt")), false, false, {u("open @\\教材\\a b.txt")}},
        {"local material, classroom",
         local(u("a b.txt")),
         true,
         false,
         {kFetching, kStarting, u("open @\\save\\作品\\a b.txt")}},
        {"web material",
         kWeb + QStringLiteral("w%20x.txt"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("w%20x.txt -> @\\save\\作品\\w x.txt"),
          kStarting, u("open @\\save\\作品\\w x.txt")}},
        {"web material that cannot be fetched",
         kWeb + QStringLiteral("gone.MP3"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("gone.MP3 -> @\\save\\作品\\gone.MP3"),
          QStringLiteral("navigate ") + kWeb + QStringLiteral("gone.MP3")}},
        // Rows 10 and 11: archives.
        {"web archive",
         kWeb + QStringLiteral("pack.zip"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("pack.zip -> @\\save\\作品\\pack.zip"),
          u("notice 作品をすべて展開してください。|"), u("open @\\save\\作品\\")}},
        {"web archive that cannot be fetched",
         kWeb + QStringLiteral("gone.ZIP"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("gone.ZIP -> @\\save\\作品\\gone.ZIP"),
          u("notice 作品ではじめます・・・|") + kWeb + QStringLiteral("gone.ZIP"),
          QStringLiteral("open ") + kWeb + QStringLiteral("gone.ZIP")}},
        {"local archive",
         local(u("pack.zip")),
         false,
         false,
         {u("notice 作品ではじめます・・・|pack.zip"), u("open @\\教材\\pack.zip")}},
        // Row 12: programs.
        {"local program",
         local(u("tool.exe")),
         false,
         false,
         {u("notice 作品をはじめます・・・|tool.exe"), u("EXE @\\教材\\tool.exe|")}},
        {"local program that hands over",
         local(u("my_tool.exe")),
         false,
         false,
         {u("notice 作品をはじめます・・・|my_tool.exe"), u("EXE @\\教材\\my_tool.exe|"),
          QStringLiteral("OWARI")}},
        {"local program with an argument",
         local(u("tool.exe+abc")),
         false,
         false,
         {u("notice 作品をはじめます・・・|tool.exe+abc"), u("EXE @\\教材\\tool.exe+abc|")}},
        {"local program, classroom",
         local(u("my_tool.exe+a%20b")),
         true,
         false,
         {kFetching, kStarting, u("EXE @\\save\\作品\\my_tool.exe|a b")}},
        {"web program",
         kWeb + QStringLiteral("run.exe+a%20b"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("run.exe -> @\\save\\作品\\run.exe"),
          QStringLiteral("ask ") + NavigationFilter::startQuestion(QStringLiteral("run.exe")),
          kStarting, u("EXE @\\save\\作品\\run.exe|a b")}},
        {"web program that cannot be fetched",
         kWeb + QStringLiteral("gone.EXE"),
         false,
         false,
         {kFetching, QStringLiteral("fetch ") + kWeb + u("gone.EXE -> @\\save\\作品\\gone.EXE"),
          QStringLiteral("navigate ") + kWeb + QStringLiteral("gone.EXE")}},
        // Row 13: every other link passes at once.
        {"web page",
         kWeb + QStringLiteral("page.html"),
         false,
         true,
         {QStringLiteral("address ") + kWeb + QStringLiteral("page.html")}},
        {"local page", page, true, true, {QStringLiteral("address ") + page}},
        {"local page, dotted anchor",
         page + QStringLiteral("#module-dbm.dumb"),
         false,
         true,
         {QStringLiteral("address ") + page + QStringLiteral("#module-dbm.dumb")}},
        {"local page, anchor that reads as a project",
         page + QStringLiteral("#a.vnx"),
         false,
         true,
         {QStringLiteral("address ") + page + QStringLiteral("#a.vnx")}},

        {"about:blank", QStringLiteral("about:blank"), false, true, {}},
        {"frame background", kWeb + QStringLiteral("_background_.html"), false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        state.DL = c.classroom;
        EXPECT_EQ(ask(c.URL), c.goesOn);
        QStringList got = effects();
        // The web manifest's temporary name is random.
        for (QString& line : got)
            if (line.contains(QStringLiteral("\\VUNO\\~")))
                line.truncate(line.indexOf(QStringLiteral("\\VUNO\\~")) + 7);
        EXPECT_EQ(got, atRoot(c.effects));
        // Only the beep and the address bar belong inside the browser's call.
        for (const QString& line : inCall)
            EXPECT_TRUE(line == QStringLiteral("beep") ||
                        line.startsWith(QStringLiteral("address ")))
                << line.toStdString();
        // A queued pass sends the same address once more: that request goes through unasked.
        if (!log.lines.isEmpty() && log.lines.last().startsWith(QStringLiteral("navigate "))) {
            log.lines.clear();
            EXPECT_TRUE(ask(c.URL, NavigationKind::Typed));
            EXPECT_EQ(log.lines, QStringList());
        }
    }
    // What the rows left in the folders.
    EXPECT_EQ(dir.read(u("save/作品/しかく.vnx")), "FD 10");
    EXPECT_EQ(dir.read(u("save/作品/p.vnx")), "FD 20");
    EXPECT_EQ(dir.read(u("save/作品/w x.txt")), "text");
    EXPECT_EQ(dir.read(u("save/作品/a b.txt")), "words");
    // The web manifest came first; the local one replaced its file.
    EXPECT_EQ(dir.read(u("VUNO/Graphics/pic.bmp")), "BM");
    EXPECT_EQ(listTree(dir.host(QStringLiteral("VUNO"))),
              QStringList({QStringLiteral("Graphics/pic.bmp"), QStringLiteral("m.css"),
                           QStringLiteral("vuno.exe")}));
    // The pupil's yes gave the fetched program its execute bit; the copied one kept its own.
    EXPECT_TRUE(QFileInfo(dir.host(u("save/作品/run.exe"))).permissions() & QFile::ExeOwner);
}

TEST_F(NavigationFilterTest, LocalManifestInstallsFromBesideItselfInBothModes) {
    for (const bool classroom : {false, true}) {
        SCOPED_TRACE(classroom ? "classroom" : "normal");
        QFile::remove(dir.host(QStringLiteral("VUNO/Graphics/pic.bmp")));
        state.DL = classroom;
        EXPECT_FALSE(ask(local(u("m.css"))));
        EXPECT_EQ(dir.read(QStringLiteral("VUNO/Graphics/pic.bmp")), "BM");
        // In classroom mode the manifest itself goes into VUNO's folder too.
        EXPECT_EQ(dir.exists(QStringLiteral("VUNO/m.css")), classroom);
    }
}

TEST_F(NavigationFilterTest, AProgramFromTheWebStartsOnlyAfterAYes) {
    dialogs.answerYes = false;
    EXPECT_FALSE(ask(kWeb + QStringLiteral("run.exe")));
    EXPECT_EQ(
        effects(),
        QStringList(
            {kFetching, QStringLiteral("fetch ") + kWeb + u("run.exe -> @\\save\\作品\\run.exe"),
             QStringLiteral("ask ") + NavigationFilter::startQuestion(QStringLiteral("run.exe"))}));
    EXPECT_FALSE(QFileInfo(dir.host(u("save/作品/run.exe"))).permissions() & QFile::ExeOwner);
}

TEST_F(NavigationFilterTest, AProjectInTheSaveFolderOpensWithoutAFetch) {
    dir.write(u("save/作品/p.vnx"), "pupil's own");
    EXPECT_FALSE(ask(kWeb + QStringLiteral("p.vnx")));
    EXPECT_EQ(effects(), QStringList{kVuno + u("@\\save\\作品\\p.vnx")});
    EXPECT_EQ(dir.read(u("save/作品/p.vnx")), "pupil's own");
}

// The list before the folder; entries with ".." go to the top; names that would leave the
// save folder are refused, a refused folder drops the whole list.
TEST_F(NavigationFilterTest, LinkGrammarListsFoldersAndRefusals) {
    struct Case {
        const char* what;
        QString URL;
        bool classroom;
        QStringList fetched; ///< destinations below the save folder, in order
        QStringList tree;    ///< what the save folder holds afterwards
    };
    const QString w = kWeb + QStringLiteral("page.html");
    const Case cases[] = {
        {"list then folder",
         w + QStringLiteral("&&&a.txt&&&..b.txt###sub"),
         false,
         {u("sub\\a.txt"), u("b.txt")},
         {u("b.txt"), u("sub/a.txt")}},
        {"list without folder", w + QStringLiteral("&&&a.txt"), false, {u("a.txt")}, {u("a.txt")}},
        {"folder first: no list", w + QStringLiteral("###sub&&&a.txt"), false, {}, {}},
        {"refused folder drops the list", w + QStringLiteral("&&&a.txt###../up"), false, {}, {}},
        {"drive folder", w + QStringLiteral("&&&a.txt###C:x"), false, {}, {}},
        {"escaped climb in the folder",
         w + QStringLiteral("&&&a.txt###..%2F"),
         false,
         {u("..%2F\\a.txt")},
         {u("..%2F/a.txt")}},
        {"refused entries are skipped",
         w + QStringLiteral("&&&../x.txt&&&a/../../y.txt&&&....\\z.txt&&&C:ok.txt&&&&&&ok.txt"),
         false,
         {u("ok.txt")},
         {u("ok.txt")}},
        {"local list in normal mode",
         local(u("page.html")) + QStringLiteral("&&&a b.txt###sub"),
         false,
         {},
         {}},
        {"local list in classroom mode",
         local(u("page.html")) + QStringLiteral("&&&a%20b.txt###sub"),
         true,
         {u("sub\\a b.txt")},
         {u("sub/a b.txt")}},
        {"long names",
         w + QStringLiteral("&&&") + QString(300, u'n') + QStringLiteral("###") +
             QString(300, u'f'),
         false,
         {QString(300, u'f') + u'\\' + QString(300, u'n')},
         {}},
        {"only markers", QStringLiteral("&&&&&&###"), false, {}, {}},
        {"empty", QString(), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(dir.host(u("save"))).removeRecursively();
        log.lines.clear();
        state.DL = c.classroom;
        ask(c.URL);
        QStringList fetched;
        for (const QString& line : effects())
            if (line.startsWith(QStringLiteral("fetch ")))
                fetched << line.mid(line.indexOf(QStringLiteral(" -> ")) + 4)
                               .remove(u("@\\save\\作品\\"));
        if (c.classroom) {
            // A local list is copied, which the log does not show: read the folder instead.
            EXPECT_EQ(listTree(dir.host(u("save/作品"))), c.tree);
            continue;
        }
        EXPECT_EQ(fetched, c.fetched);
        if (!c.tree.isEmpty()) {
            EXPECT_EQ(listTree(dir.host(u("save/作品"))), c.tree);
        }
        // Nothing was written outside the save folder.
        EXPECT_EQ(
            listTree(dir.host()).filter(QRegularExpression(QStringLiteral("^save/(?!作品/)"))),
            QStringList());
    }
}

// A page from the web cannot make ZEPA open, copy or start a local file; ZEPA's own
// navigations and a local page's links can.
TEST_F(NavigationFilterTest, NoLocalActionFromTheWeb) {
    const QString webPage = kWeb + QStringLiteral("index.html");
    const QString localExe = QString(dir.win(u("教材/tool.exe")));
    struct Case {
        const char* what;
        QString URL;
        NavigationKind kind;
        QString from;
        bool mainFrame;
        bool refused;
    };
    const Case cases[] = {
        {"link to a local project", local(u("しかく.vnx")), NavigationKind::Link, webPage, true,
         true},
        {"script to a local program", local(u("tool.exe")), NavigationKind::Script, webPage, true,
         true},
        {"frame of a web page", local(u("しかく.vnx")), NavigationKind::Script, webPage, false,
         true},
        {"Windows path with @", localExe + u'@', NavigationKind::Link, webPage, true, true},
        {"typed into the address bar", local(u("しかく.vnx")), NavigationKind::Typed, webPage, true,
         false},
        // A web page steps through its own history entries: the page's doing like its links.
        {"history", local(u("しかく.vnx")), NavigationKind::BackForward, webPage, true, true},
        {"from a local page", local(u("しかく.vnx")), NavigationKind::Link, local(u("page.html")),
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        EXPECT_FALSE(ask(c.URL, c.kind, c.from, c.mainFrame));
        if (c.refused)
            EXPECT_EQ(effects(), QStringList{QStringLiteral("beep")});
        else
            EXPECT_EQ(effects(), QStringList{kVuno + u("@\\教材\\しかく.vnx")});
    }
    EXPECT_FALSE(dir.exists(u("save/作品/しかく.vnx")));
}

TEST_F(NavigationFilterTest, AnEmptySiteEntryMatchesNothing) {
    state.outsideSites = OutsideSites::fromSettings(u(
        "<VIDEOSITE></VIDEOSITE><VIDEOSITE2>\r\n</VIDEOSITE2><LOGOSITE>school.example</LOGOSITE>"));
    EXPECT_EQ(state.outsideSites.videoSite, QString());
    EXPECT_EQ(state.outsideSites.relatedSite, OutsideSites::defaults().relatedSite);
    EXPECT_TRUE(ask(kWeb + QStringLiteral("page.html")));
    EXPECT_TRUE(ask(QStringLiteral("https://www.youtube.com/watch?v=1")));
    EXPECT_FALSE(ask(QStringLiteral("http://school.example/x.html")));
    EXPECT_TRUE(ask(QStringLiteral("http://school.example/logo1/x.html")));
    EXPECT_EQ(log.lines.filter(QStringLiteral("open ")),
              QStringList{QStringLiteral("open http://school.example/x.html")});
}

TEST_F(NavigationFilterTest, WithoutASaveFolderNothingIsFetchedOrCopied) {
    state.ZEPAHOZON.clear();
    for (const bool classroom : {false, true}) {
        state.DL = classroom;
        ask(kWeb + QStringLiteral("page.html&&&a.txt###sub"));
        ask(kWeb + QStringLiteral("p.vnx"));
        ask(kWeb + QStringLiteral("run.exe"));
        ask(local(u("a b.txt")));
    }
    EXPECT_EQ(log.lines.filter(QStringLiteral("fetch ")), QStringList());
    EXPECT_EQ(listTree(dir.host()).filter(QStringLiteral("save")), QStringList());
}

TEST_F(NavigationFilterTest, QueuedWorkIsDroppedOnceTheWindowCloses) {
    NavigationRequest request;
    request.URL = local(u("しかく.vnx"));
    request.initiator = Initiator::LocalPage;
    EXPECT_FALSE(filter.decide(request));
    window.isClosing = true;
    settle();
    EXPECT_EQ(log.lines, QStringList());
}

// The mark a queued pass leaves belongs to the navigation it sends off: the main frame's, to
// the same address. Whatever comes between is filtered as always and leaves the mark alone.
TEST_F(NavigationFilterTest, ThePassMarkBelongsToTheNavigationThatSetIt) {
    const QString gone = kWeb + QStringLiteral("gone.vnx");
    EXPECT_FALSE(ask(gone));
    ASSERT_EQ(log.lines.last(), QStringLiteral("navigate ") + gone);
    // A click and a frame's navigation to the same address come first.
    log.lines.clear();
    EXPECT_FALSE(ask(local(u("しかく.vnx"))));
    EXPECT_EQ(effects(), QStringList{kVuno + u("@\\教材\\しかく.vnx")});
    log.lines.clear();
    EXPECT_FALSE(ask(gone, NavigationKind::Script, kWeb + QStringLiteral("index.html"), false));
    EXPECT_EQ(log.lines.filter(QStringLiteral("fetch ")).size(), 1);
    // Then the filter's own navigation passes unasked, once.
    log.lines.clear();
    EXPECT_TRUE(ask(gone, NavigationKind::Typed));
    EXPECT_EQ(log.lines, QStringList());
    EXPECT_FALSE(ask(gone, NavigationKind::Typed));
    EXPECT_EQ(log.lines.filter(QStringLiteral("fetch ")).size(), 1);

    // A navigation of ZEPA's own to another address uses the mark up without passing.
    log.lines.clear();
    EXPECT_FALSE(ask(gone));
    log.lines.clear();
    EXPECT_FALSE(ask(local(u("しかく.vnx")), NavigationKind::Typed));
    EXPECT_EQ(effects(), QStringList{kVuno + u("@\\教材\\しかく.vnx")});
    log.lines.clear();
    EXPECT_FALSE(ask(gone, NavigationKind::Typed));
    EXPECT_EQ(log.lines.filter(QStringLiteral("fetch ")).size(), 1);
}

// Every form a path takes is local: a web page reaches none of them, whether by a click, a
// script or a frame, while the material's own pages and ZEPA's own navigations still do.
TEST_F(NavigationFilterTest, EveryFormOfALocalTargetIsRefusedToAWebPage) {
    const QString webPage = kWeb + QStringLiteral("index.html");
    QString forward = dir.win(u("教材/tool.exe"));
    forward.replace(u'\\', u'/');
    const QString lowerDrive = u'z' + forward.mid(1);
    const QString targets[] = {
        lowerDrive + u'@',
        forward + u'@',
        dir.win(u("教材/tool.exe@")),
        QStringLiteral("\\\\127.0.0.1\\share\\tool.exe@"),
        QStringLiteral("//127.0.0.1/share/tool.exe@"),
        QStringLiteral("FILE:///") + forward,
        QStringLiteral("file:") + forward,
        u'z' + QString(dir.win(u("教材/page.html"))).replace(u'\\', u'/').mid(1) +
            QStringLiteral("?.vnx"),
        QString(dir.host(u("教材/tool.exe"))) + u'@',
        QStringLiteral("c:tool.exe@"),
    };
    for (const QString& target : targets) {
        for (const auto& [kind, mainFrame] :
             {std::pair{NavigationKind::Link, true}, std::pair{NavigationKind::Script, true},
              std::pair{NavigationKind::Link, false}, std::pair{NavigationKind::Script, false}}) {
            SCOPED_TRACE(target.toStdString());
            log.lines.clear();
            EXPECT_FALSE(ask(target, kind, webPage, mainFrame));
            EXPECT_EQ(log.lines, QStringList{QStringLiteral("beep")});
        }
    }
    // From a local page, or typed by the pupil, the same link works.
    const QStringList opened = {QStringLiteral("open z") + dir.win(u("教材/tool.exe")).mid(1)};
    log.lines.clear();
    EXPECT_FALSE(ask(lowerDrive + u'@'));
    EXPECT_EQ(log.lines, opened);
    log.lines.clear();
    EXPECT_FALSE(ask(lowerDrive + u'@', NavigationKind::Typed, webPage));
    EXPECT_EQ(log.lines, opened);
}

// A link that ends in "pass" after a failed fetch is sent off again only when it is a web
// address: sent off again, a local one would load as ZEPA's own navigation.
TEST_F(NavigationFilterTest, APassAfterAFailedFetchNeverReachesALocalPage) {
    state.DL = true;
    // Classroom mode copies local material first; a copy that fails (a folder holds its name)
    // falls through to "pass".
    dir.mkdir(u("save/作品/a b.txt"));
    log.lines.clear();
    EXPECT_FALSE(ask(local(u("a b.txt"))));
    EXPECT_EQ(log.lines.filter(QStringLiteral("navigate ")), QStringList());
    EXPECT_EQ(log.lines.last(), QStringLiteral("beep"));
    // A web link still goes to the browser.
    log.lines.clear();
    EXPECT_FALSE(ask(kWeb + QStringLiteral("gone.txt")));
    EXPECT_EQ(log.lines.filter(QStringLiteral("navigate ")),
              QStringList{QStringLiteral("navigate ") + kWeb + QStringLiteral("gone.txt")});
}

// The question before a program from the web says what happened: fetched now, or found in the
// save folder from before.
TEST_F(NavigationFilterTest, TheStartQuestionSaysWhetherTheProgramWasFetched) {
    dialogs.answerYes = false;
    EXPECT_FALSE(ask(kWeb + QStringLiteral("run.exe")));
    EXPECT_EQ(log.lines.filter(QStringLiteral("ask ")),
              QStringList{QStringLiteral("ask ") +
                          NavigationFilter::startQuestion(QStringLiteral("run.exe"))});
    log.lines.clear();
    EXPECT_FALSE(ask(kWeb + QStringLiteral("run.exe")));
    EXPECT_EQ(log.lines.filter(QStringLiteral("ask ")),
              QStringList{QStringLiteral("ask ") +
                          NavigationFilter::startQuestion(QStringLiteral("run.exe"), true)});
    EXPECT_NE(NavigationFilter::startQuestion(QStringLiteral("run.exe"), true),
              NavigationFilter::startQuestion(QStringLiteral("run.exe")));
}

// A name from the web or the material that hides characters becomes no file of the save
// folder: a right-to-left override would show the program "run<U+202E>fdp.exe" as a
// document, "runexe.pdf". The filter beeps and fetches nothing; the same links without the
// mark go on as before, and the start question would show the mark written out.
TEST_F(NavigationFilterTest, ANameThatHidesCharactersIsStoredNowhere) {
    const QString mark = QString(QChar(0x202E));
    dir.write(u("教材/ab") + mark + u("c.txt"), "words");
    for (const QString& name : {u("run"), u("p"), u("pack"), u("w")})
        transfers.served[kWeb + name + mark + u("x")] = "bytes";
    struct Case {
        const char* what;
        QString hostile;
        QString twin;
        bool classroom;
    };
    const Case cases[] = {
        {"web program", kWeb + u("run") + mark + u("fdp.exe"), kWeb + u("run.exe"), false},
        {"web project", kWeb + u("p") + mark + u("x.vnx"), kWeb + u("p.vnx"), false},
        {"web material", kWeb + u("w") + mark + u("x.txt"), kWeb + u("w%20x.txt"), false},
        {"web archive", kWeb + u("pack") + mark + u("x.zip"), kWeb + u("pack.zip"), false},
        {"local material, classroom", local(u("ab") + mark + u("c.txt")), local(u("a b.txt")),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.DL = c.classroom;
        log.lines.clear();
        EXPECT_FALSE(ask(c.hostile));
        EXPECT_EQ(log.lines, QStringList{QStringLiteral("beep")});
        log.lines.clear();
        ask(c.twin);
        EXPECT_FALSE(
            log.lines.filter(QRegularExpression(QStringLiteral("^(fetch|notice) "))).isEmpty())
            << log.lines.join(u'\n').toStdString();
    }
    for (const QString& file : listTree(dir.host(u("save"))))
        EXPECT_FALSE(file.contains(mark)) << file.toStdString();

    const QString question = NavigationFilter::startQuestion(u("run") + mark + u("fdp.exe"));
    EXPECT_TRUE(question.contains(u("「run<U+202E>fdp.exe」"))) << question.toStdString();
    EXPECT_FALSE(question.contains(mark));
}

// Web or local, and who asked: every row that can act on something local, reached by every
// kind of navigation from every origin. Only ZEPA's own navigations and a local page's reach
// them; every other is refused with a beep and changes nothing.
TEST_F(NavigationFilterTest, OnlyZepaAndLocalPagesReachTheLocalRows) {
    const QString targets[] = {
        local(u("page.html@")),        // row 1
        dir.win(u("教材/sub!")),       // row 3
        dir.win(u("教材/sub$")),       // row 4
        local(u("sub")),               // row 6
        local(u("m.css")),             // row 7
        local(u("しかく.vnx")),        // row 8
        dir.win(u("教材/しかく.vnx")), // row 8, as a drive path
        local(u("a b.txt")),           // row 9
        local(u("pack.zip")),          // row 11
        local(u("tool.exe")),          // row 12
        local(u("page.html")),         // row 13: a local page loads
    };
    const std::pair<const char*, Initiator> initiators[] = {
        {"local page", Initiator::LocalPage},
        {"web page", Initiator::WebPage},
        {"web frame of a local page", Initiator::WebFrame},
        {"no record", Initiator::None},
    };
    const std::pair<const char*, NavigationKind> kinds[] = {
        {"link", NavigationKind::Link},     {"script", NavigationKind::Script},
        {"form", NavigationKind::Form},     {"redirect", NavigationKind::Redirect},
        {"reload", NavigationKind::Reload}, {"back/forward", NavigationKind::BackForward},
        {"typed", NavigationKind::Typed},   {"page-written text", NavigationKind::PageWritten},
    };
    for (const QString& target : targets)
        for (const auto& [from, initiator] : initiators)
            for (const auto& [how, kind] : kinds) {
                SCOPED_TRACE(QStringLiteral("%1 from a %2 by %3")
                                 .arg(target, QString::fromUtf8(from), QString::fromUtf8(how))
                                 .toStdString());
                // Back to a local page the browser showed before is no new local page.
                const bool shownBefore =
                    kind == NavigationKind::BackForward && target == local(u("page.html"));
                const bool allowed = kind == NavigationKind::Typed ||
                                     initiator == Initiator::LocalPage || shownBefore;
                NavigationRequest request;
                request.URL = target;
                request.kind = kind;
                request.initiator = initiator;
                log.lines.clear();
                const bool go = filter.decide(request);
                // A refusal queues nothing: only what was let through has work to finish.
                if (allowed) settle();
                // The manifest's copy into VUNO's folder leaves no line in the log.
                const bool installed = dir.exists(QStringLiteral("VUNO/Graphics/pic.bmp"));
                QFile::remove(dir.host(QStringLiteral("VUNO/Graphics/pic.bmp")));
                if (allowed) {
                    EXPECT_TRUE(installed || (!log.lines.isEmpty() &&
                                              log.lines != QStringList{QStringLiteral("beep")}))
                        << log.lines.join(u'|').toStdString();
                } else {
                    EXPECT_FALSE(go);
                    EXPECT_FALSE(installed);
                    EXPECT_EQ(log.lines, QStringList{QStringLiteral("beep")});
                }
            }
    // A frame's navigation is judged by the same rule.
    for (const auto& [from, initiator] : initiators) {
        SCOPED_TRACE(from);
        NavigationRequest request;
        request.URL = local(u("しかく.vnx"));
        request.kind = NavigationKind::Script;
        request.initiator = initiator;
        request.mainFrame = false;
        log.lines.clear();
        filter.decide(request);
        settle();
        if (initiator == Initiator::LocalPage)
            EXPECT_EQ(effects(), QStringList{kVuno + u("@\\教材\\しかく.vnx")});
        else
            EXPECT_EQ(log.lines, QStringList{QStringLiteral("beep")});
    }
    EXPECT_FALSE(dir.exists(u("save/作品/しかく.vnx")));
}

// A web address is a web address whatever its path, query or fragment holds: even asked by
// ZEPA itself, no row reads a local path out of it.
TEST_F(NavigationFilterTest, AWebAddressHoldingALocalOneNamesNothingLocal) {
    QString forward = dir.win(u("教材/tool.exe"));
    forward.replace(u'\\', u'/');
    const QString project = QString(dir.win(u("教材/しかく.vnx"))).replace(u'\\', u'/');
    const QString targets[] = {
        kWeb + QStringLiteral("x?file:///") + forward,
        kWeb + QStringLiteral("x?file:///") + forward + u'@',
        kWeb + QStringLiteral("x#file:///") + project,
        kWeb + QStringLiteral("x?a=") + dir.win(u("教材/しかく.vnx")),
        QStringLiteral("about:file:///") + project,
        QStringLiteral("view-source:file:///") + project,
        QStringLiteral("data:text/html,file:///") + forward,
        QStringLiteral("blob:file:///") + forward,
    };
    for (const QString& target : targets)
        for (const Initiator initiator : {Initiator::None, Initiator::LocalPage}) {
            SCOPED_TRACE(target.toStdString());
            const LinkDecision decision = classifyNavigation({target}, state, test.files);
            EXPECT_FALSE(decision.link.local);
            EXPECT_EQ(decision.link.path, decision.link.target);
            NavigationRequest request;
            request.URL = target;
            request.kind = NavigationKind::Link;
            request.initiator = initiator;
            log.lines.clear();
            filter.decide(request);
            settle();
            // What ran, opened or was fetched names the web address only.
            for (QString line : effects()) {
                line.replace(atRoot({target}).first(), QStringLiteral("<target>"));
                line.replace(atRoot({target.chopped(1)}).first(), QStringLiteral("<target>"));
                EXPECT_FALSE(line.contains(u("教材"))) << line.toStdString();
            }
        }
    EXPECT_FALSE(dir.exists(u("教材/tool-ran")));
}
