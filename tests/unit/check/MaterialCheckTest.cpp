/*
 * Writes small material trees into a temporary folder, runs MaterialCheck over them and compares
 * the CheckReport: its lines, their marks and line numbers, the counts and the exit status. The
 * fixture's base tree has no problems, so a test writes just its own change over it and whatever
 * is reported comes from that. The table kTrees serves twice, one tree at a time and with its
 * faulty trees laid together in one. Lines are looked up by part of their Japanese text, so a
 * changed wording in the report has to be changed here too.
 */
#include "check/MaterialCheck.h"
#include "fakes/TempDir.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/ListedFiles.h"
#include "platform/posix/PosixFiles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zepa {
namespace {

using testing::TempDir;

// The UTF-8 byte order mark. Files that begin with it are read as UTF-8; without it the settings
// are taken as Shift_JIS, as one of the cases below shows.
const QByteArray kBom = "\xEF\xBB\xBF";

QByteArray settings(const QByteArray& extra = {}) {
    return kBom +
           "<TATE>600</TATE><YOKO>800</YOKO>\r\n<OPEN1>index.html</OPEN1>\r\n"
           "<NAME>作品</NAME>\r\n<LOAD>課題</LOAD>\r\n" +
           extra;
}

QByteArray page(const QByteArray& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>t</title></head>\n"
           "<body>\n" +
           body + "\n</body></html>\n";
}

// A material tree as a school lays it out, flat: the start page, VUNO's folder with its
// settings, the new-work template and one starter work.
class MaterialCheckTest : public ::testing::Test {
protected:
    // The work file belongs to the settings: <LOAD>課題</LOAD> is looked up as 課題1.vnx, so renaming
    // one without the other adds a problem to each test.
    MaterialCheckTest() {
        const std::pair<const char*, QByteArray> tree[] = {
            {"VUNO/vuno.exe", "stand-in"},
            {"VUNO/NEW.vnx", "new"},
            {"VUNO/課題1.vnx", "work"},
            {"VUNO/ZEPAの設定.txt", settings()},
            {"index.html", page("<a href=\"a.html\">a</a>")},
            {"a.html", page("<p>a</p>")}};
        for (const auto& [path, bytes] : tree)
            dir.write(QString::fromUtf8(path), bytes);
    }

    // Through the listing view, as the program checks.
    CheckReport check(const QString& programName = QStringLiteral("zepa")) {
        // The listing is made anew for each check, so it sees the files the test has written up to
        // then.
        ListedFiles listed(files, PathMapper());
        // The probe answers with an empty text when the program is there and with a reason when it
        // is not.
        MaterialCheck checker(listed, ansi, [&listed](const QString& program) {
            return listed.fileExists(program) ? QString() : QStringLiteral("none");
        });
        // The desktop is placed inside the temporary folder as well, so a check that wrote there
        // would show up in the tree.
        return checker.run({dir.win(), programName, dir.win(QStringLiteral("Desktop"))});
    }

    TempDir dir;
    PosixFiles files{PathMapper()};
    IconvCodec ansi{"CP932"};
};

// The pointers lead into `report`, which has to outlive them; do not pass a temporary and keep the
// result. A line counts once, even when both its text and its label match.
std::vector<const CheckLine*> linesSaying(const CheckReport& report, const QString& text) {
    std::vector<const CheckLine*> found;
    for (const CheckSection& section : report.sections)
        for (const CheckLine& line : section.lines)
            if (line.what.contains(text) || line.label.contains(text)) found.push_back(&line);
    return found;
}

// The sections of the teachers' guide that a report may point to.
QStringList guideAnchors() {
    // ZEPA_SOURCE_DIR is joined to the "/" by the compiler, so it has to be defined as a string
    // literal.
    QFile guide(QStringLiteral(ZEPA_SOURCE_DIR "/") + QString::fromLatin1(kTeacherGuide));
    // A guide that cannot be opened gives an empty list, which the caller reports as a failure
    // rather than as a guide without faults.
    if (!guide.open(QIODevice::ReadOnly)) return {};
    QStringList anchors;
    // Finds anchors written exactly like <a id="check-missing"></a>, with small letters and
    // hyphens; an id with a digit or a capital would be passed over.
    const QRegularExpression anchor(QStringLiteral("<a id=\"([a-z-]+)\"></a>"));
    for (auto match = anchor.globalMatch(QString::fromUtf8(guide.readAll())); match.hasNext();)
        anchors << match.next().captured(1);
    return anchors;
}

// Every line of the report that points to the guide points to a section that is there.
void expectGuideHasEverySection(const CheckReport& report) {
    // Read once for the whole run, since the guide does not change between the tests.
    static const QStringList anchors = guideAnchors();
    ASSERT_FALSE(anchors.isEmpty()) << "the guide has no sections";
    for (const CheckSection& section : report.sections)
        for (const CheckLine& line : section.lines)
            if (!line.guide.isEmpty()) {
                // EXPECT, so that one run names each dead reference of the report.
                EXPECT_TRUE(anchors.contains(line.guide))
                    << line.guide.toStdString() << " for " << line.what.toStdString();
            }
}

// One small tree for each fault, and for links that are none: each gives one line of the
// report and its exit status.
struct TreeCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits. The
    // test of all faults together also uses it as a file name for the page.
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> files; ///< written over the base tree
    const char* says;                                      ///< the one line's text
    const char* guide;                                     ///< its guide section, or empty
    int exitStatus;
    int line = 0; ///< the line it names, where it matters
};

// The base class already is a Test, so only the parameter interface is added here.
class OneFaultTree : public MaterialCheckTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(OneFaultTree, GivesOneLineAndItsExitStatus) {
    const TreeCase& c = GetParam();
    for (const auto& [path, bytes] : c.files)
        dir.write(QString::fromUtf8(path), bytes);
    const CheckReport report = check();

    const auto found = linesSaying(report, QString::fromUtf8(c.says));
    // Exactly one line: a fault reported twice fails just like one that is missed. It is an ASSERT
    // because front() needs an element.
    ASSERT_EQ(found.size(), 1U) << reportText(report).toStdString();
    EXPECT_EQ(found.front()->guide, QString::fromUtf8(c.guide));
    if (c.line > 0) {
        EXPECT_EQ(found.front()->line, c.line);
    }
    // Harmless links still give a line of their own, but it must not count as a problem.
    EXPECT_EQ(report.problems(), c.exitStatus == 0 ? 0 : 1) << reportText(report).toStdString();
    EXPECT_EQ(report.exitStatus(), c.exitStatus);
    expectGuideHasEverySection(report);
}

// Rows that end with 1 are also laid over one another in a single tree. A new one must therefore
// not write a file that another row uses, except index.html, and must add exactly one problem.
const TreeCase kTrees[] = {
    TreeCase{"MissingLocalFile",
             {{"index.html", page("<p>x</p>\n<a href=\"教材/ない.vnx\">ないさくひん</a>")}},
             "ない.vnx",
             "check-missing",
             1,
             5},
    // The anchor of a local link is cut before its extension is read.
    TreeCase{"DottedAnchorOfAPageThatIsThere",
             {{"教材/dbm.html", page("<p id=\"module-dbm.dumb\">dbm</p>")},
              {"index.html", page("<a href=\"教材/dbm.html#module-dbm.dumb\">dbm.dumb</a>")}},
             "dbm.dumb",
             "link-page",
             0},
    TreeCase{"DottedAnchorOfAMissingPage",
             {{"index.html", page("<a href=\"教材/ない.html#module-dbm.dumb\">ないページ</a>")}},
             "ないページ",
             "check-missing",
             1},
    TreeCase{
        "CaseOnlyDifferenceIsFound",
        {{"教材/Star.VNX", "star"}, {"index.html", page("<a href=\"教材/star.vnx\">ほし</a>")}},
        "ほし",
        "link-project",
        0},
    TreeCase{"ManifestEntryThatClimbsOut",
             {{"教材/a.txt", "a"},
              {"VUNO/Graphics/x", "x"},
              {"教材/add.css", "a.txt#Graphics&a.txt#..\\..\\Windows&"},
              {"index.html", page("<a href=\"教材/add.css\">ふやす</a>")}},
             "..\\..\\Windows",
             "check-refused",
             1},
    TreeCase{"ManifestEntryThatWouldReplaceVuno",
             {{"教材/vuno.exe", "MZ"},
              {"教材/vuno.css", "VUNO.EXE.#&"},
              {"index.html", page("<a href=\"教材/vuno.css\">ふやす</a>")}},
             "VUNO のプログラム",
             "check-refused",
             1},
    TreeCase{"ManifestEntryThatHidesCharacters",
             {{"教材/a\u202Etxt.exe", "MZ"},
              {"教材/hide.css", kBom + "a\u202Etxt.exe#&"},
              {"index.html", page("<a href=\"教材/hide.css\">ふやす</a>")}},
             "「a<U+202E>txt.exe#&」には見えない文字",
             "check-refused",
             1},
    TreeCase{
        "ProgramThatStartsUnasked",
        {{"教材/tool.exe", "MZ"}, {"index.html", page("<a href=\"教材/tool.exe+A\">どうぐ</a>")}},
        "たずねずに起動する",
        "link-program",
        0},
    // "a/b!" copies the folder a to the desktop folder b, which need not exist yet.
    TreeCase{"DesktopCopyOfAFolderThatIsThere",
             {{"教材/さくひん/a.vnx", "a"},
              {"index.html", page("<a href=\"教材/さくひん/もちかえり!\">もちかえる</a>")}},
             "デスクトップにコピーします",
             "link-copy",
             0},
    TreeCase{"DesktopExportOfAMissingFolder",
             {{"index.html", page("<a href=\"教材/ない/ない$\">もちかえる</a>")}},
             "もちかえる",
             "check-missing",
             1},
    TreeCase{"OutsideSite",
             {{"index.html", page("<a href=\"https://www.youtube.com/watch?v=1\">どうが</a>")}},
             "外部のサイト",
             "link-outside",
             0},
    TreeCase{"MisspeltSettingsTag",
             {{"VUNO/ZEPAの設定.txt", settings("<OPNE2>b.html</OPNE2>\r\n")}},
             "<OPEN2> のまちがい",
             "settings-problems",
             1,
             5},
    TreeCase{"RosterNameWithColon",
             {{"VUNO/学年1.txt", kBom + "<学級名>\r\n１組\r\n<1>\r\nあおい\r\nた:ろう\r\n"}},
             "「:」",
             "roster-problems",
             1,
             5},
    TreeCase{"FrameOfAMissingPage",
             {{"index.html", page("<iframe src=\"なか.html\" title=\"なか\"></iframe>")}},
             "なか.html",
             "check-missing",
             1},
    TreeCase{"ListEntryNamingADrive",
             {{"index.html",
               page("<a href=\"http://127.0.0.1:9/a.txt&&&b.txt&&&C:x.txt\">いちらん</a>")}},
             "「C:x.txt」",
             "check-refused",
             1}};

INSTANTIATE_TEST_SUITE_P(Trees, OneFaultTree, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase>& info) {
                             // GoogleTest would number the cases otherwise; the row's name makes a
                             // failure readable.
                             return std::string(info.param.name);
                         });

// Every faulty tree of the table at once, each start page one page of the material, and a
// window height the program stops at: one run reports every fault, the settings' among them.
TEST_F(MaterialCheckTest, OneRunReportsEveryFaultBesideASettingTheProgramStopsAt) {
    const QString settingsFile = QStringLiteral("VUNO/ZEPAの設定.txt");
    const auto fatal = [](QByteArray text) {
        // Capital letters O take the place of the zeros, so the height is no number.
        return text.replace("<TATE>600</TATE>", "<TATE>6OO</TATE>");
    };
    // Written first for the case that no row brings settings. A row that does replaces this file,
    // and fatal() is applied to its text as well, so the bad height stays.
    dir.write(settingsFile, fatal(settings()));
    QByteArray links;
    int faults = 0;
    for (const TreeCase& c : kTrees) {
        // Trees without a fault are left out, files and all, so they cannot add lines to the
        // report.
        if (c.exitStatus == 0) continue;
        ++faults;
        const QString own = QString::fromUtf8(c.name) + QStringLiteral(".html");
        for (const auto& [path, bytes] : c.files) {
            const QString name = QString::fromUtf8(path);
            if (name == u"index.html") {
                // Each row has its own index.html, and they cannot all lie at one place. The page
                // goes to MissingLocalFile.html and the like, and the common start page links to
                // it, so the check reaches it by following links.
                dir.write(own, bytes);
                links += "<a href=\"" + own.toUtf8() + "\">" + c.name + "</a>\n";
            } else {
                dir.write(name, name == settingsFile ? fatal(bytes) : bytes);
            }
        }
    }
    dir.write(QStringLiteral("index.html"), page(links));
    const CheckReport report = check();
    const QString text = reportText(report);

    EXPECT_EQ(linesSaying(report, QStringLiteral("数ではありません")).size(), 1U)
        << text.toStdString();
    for (const TreeCase& c : kTrees) {
        if (c.exitStatus == 0) continue;
        const auto found = linesSaying(report, QString::fromUtf8(c.says));
        EXPECT_FALSE(found.empty()) << c.name << "\n" << text.toStdString();
        // With the trees together a text may be found on more than one line; all of them must be
        // problems then.
        for (const CheckLine* line : found)
            EXPECT_EQ(line->mark, CheckMark::Problem) << c.name;
    }
    // One for each faulty row and one for the height: ten rows make eleven.
    EXPECT_EQ(report.problems(), faults + 1) << text.toStdString();
    EXPECT_TRUE(report.notChecked.isEmpty());
    // The summary counts what it names: every problem, and those of the links apart.
    EXPECT_TRUE(text.contains(QStringLiteral("問題はぜんぶで %1 件 (").arg(faults + 1)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ページのリンク %1 件").arg(report.linkProblems())));
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("問題があります。docs/guide-ja.md#check を見てください。\n")));
}

// The start page has three links, counting the area of the map, and the other two pages have one
// each, which makes five. ../A.HTML is a.html in other letters and index.html is linked back to,
// so the pages stay at three and the walk ends. The address in the script is counted as no link,
// and x.html, which does not exist, is no problem.
TEST_F(MaterialCheckTest, FollowsEveryLocalPageOnceAndCountsPagesWhoseScriptsNavigate) {
    dir.write(QStringLiteral("index.html"),
              page("<a href=\"a.html\">a</a><a href=\"sub/b.html#top\">b</a>"
                   "<map><area href=\"a.html\" alt=\"a2\"></map>"));
    dir.write(QStringLiteral("a.html"), page("<a href=\"index.html\">home</a>"));
    dir.write(QStringLiteral("sub/b.html"),
              page("<a href=\"../A.HTML\">a</a><script>location.href = 'x.html';</script>"));
    const CheckReport report = check();
    EXPECT_EQ(report.pages(), 3);
    EXPECT_EQ(report.links(), 5);
    EXPECT_EQ(report.scriptPages(), 1);
    EXPECT_EQ(report.exitStatus(), 0) << reportText(report).toStdString();
}

TEST_F(MaterialCheckTest, WritesNothingAnywhere) {
    // The save folder named here does not exist, so a check that made it would change the listing.
    dir.write(QStringLiteral("VUNO/ZEPAの設定.txt"), settings("<SAVE>保存\\先</SAVE>\r\n"));
    dir.write(QStringLiteral("VUNO/学年1.txt"), kBom + "<学級名>\r\n１組\r\n<1>\r\nあおい\r\n");
    dir.write(QStringLiteral("index.html"),
              page("<a href=\"w.vnx\">w</a><a href=\"m.css\">m</a><a href=\"p.exe\">p</a>"));
    dir.write(QStringLiteral("w.vnx"), "w");
    dir.write(QStringLiteral("m.css"), "a.txt#Graphics&");
    dir.write(QStringLiteral("p.exe"), "MZ");
    // Taken after the last write of the test, with folders and hidden files, so that an empty new
    // folder is noticed too.
    const QStringList before = testing::listTree(dir.host(), QDir::AllEntries | QDir::Hidden);
    // The underscore at the front of the program's name switches classroom mode on. Both modes run
    // before the comparison.
    const CheckReport classroom = check(QStringLiteral("_zepa"));
    const CheckReport plain = check();
    EXPECT_EQ(testing::listTree(dir.host(), QDir::AllEntries | QDir::Hidden), before);
    // The folders the program would make are named as it would make them.
    EXPECT_EQ(plain.saveFolder, dir.win(QStringLiteral("保存\\先\\作品\\")));
    EXPECT_TRUE(classroom.classroom);
}

TEST_F(MaterialCheckTest, SaveAndLoadThatNameNothingAreProblemsOfTheirLines) {
    dir.write(QStringLiteral("VUNO/ZEPAの設定.txt"),
              kBom + "<TATE>600</TATE><YOKO>800</YOKO>\r\n<OPEN1>index.html</OPEN1>\r\n"
                     "<LOAD>宿題</LOAD>\r\n<SAVE>Q:\\works</SAVE>\r\n");
    const CheckReport report = check();
    const auto load = linesSaying(report, QStringLiteral("宿題1.vnx"));
    const auto save = linesSaying(report, QStringLiteral("デスクトップにしまわれます"));
    ASSERT_EQ(load.size(), 1U);
    ASSERT_EQ(save.size(), 1U);
    EXPECT_EQ(load.front()->line, 3);
    EXPECT_EQ(save.front()->line, 4);
    EXPECT_EQ(report.problems(), 2);
}

// The cases are letters in place of digits, a width beyond 10000, a closing tag left out, and
// bytes that are no Shift_JIS in a file without the mark. <OPEN1> stays readable in all of them,
// so the start page and a.html are still visited and the page count must be 2.
TEST_F(MaterialCheckTest, SettingsTheProgramCannotStartWithAreReportedAndTheCheckGoesOn) {
    struct Case {
        QByteArray text;
        const char* says;
    };
    const Case cases[] = {
        {kBom + "<OPEN1>index.html</OPEN1><TATE>6OO</TATE><YOKO>800</YOKO>", "数ではありません"},
        {kBom + "<OPEN1>index.html</OPEN1><TATE>600</TATE><YOKO>80000</YOKO>", "100 から 10000"},
        {kBom + "<OPEN1>index.html</OPEN1><TATE>600</TATE><YOKO>800", "</YOKO> がありません"},
        {"<OPEN1>index.html</OPEN1><TATE>600</TATE><YOKO>800</YOKO><NAME>\x82\xA0\xFF\xFF</NAME>",
         "Shift_JIS"},
    };
    for (const Case& c : cases) {
        dir.write(QStringLiteral("VUNO/ZEPAの設定.txt"), c.text);
        const CheckReport report = check();
        EXPECT_EQ(linesSaying(report, QString::fromUtf8(c.says)).size(), 1U)
            << c.says << "\n"
            << reportText(report).toStdString();
        // Unlike a notice, a setting that stops the program makes the check fail.
        EXPECT_EQ(report.exitStatus(), 1);
        EXPECT_EQ(report.pages(), 2) << c.says;
        EXPECT_TRUE(report.notChecked.isEmpty()) << c.says;
    }
}

// Without a settings file no start page is known: the rosters are still read, and the report
// says plainly that the pages were not.
TEST_F(MaterialCheckTest, MissingSettingsLeaveThePagesUncheckedAndSaySo) {
    // The rest of the base tree stays, so index.html is still on disk; it goes unread because
    // <OPEN1> is what names it.
    QFile::remove(dir.host(QStringLiteral("VUNO/ZEPAの設定.txt")));
    dir.write(QStringLiteral("VUNO/学年1.txt"), kBom + "<学級名>\r\n１組\r\n<1>\r\nた:ろう\r\n");
    const CheckReport report = check();
    const QString text = reportText(report);
    EXPECT_EQ(linesSaying(report, QStringLiteral("設定ファイルがありません")).size(), 1U);
    EXPECT_EQ(linesSaying(report, QStringLiteral("「:」")).size(), 1U) << text.toStdString();
    EXPECT_EQ(report.pages(), 0);
    // Skipped work is listed apart from the problems, so that a short report is not taken for a
    // complete one.
    ASSERT_EQ(report.notChecked.size(), 1);
    EXPECT_TRUE(
        text.contains(QStringLiteral("調べられなかったもの: ページ: 設定ファイルがないので")))
        << text.toStdString();
}

// In the sub-folder layout the material lies in a folder named after the program; in
// classroom mode a local link's list is copied into the save folder, so its files must be there.
TEST_F(MaterialCheckTest, ClassroomModeUsesTheListsOfLocalLinks) {
    const std::pair<const char*, QByteArray> tree[] = {
        {"教材/VUNO/vuno.exe", "stand-in"},
        {"教材/VUNO/NEW.vnx", "new"},
        {"教材/VUNO/課題1.vnx", "work"},
        {"教材/VUNO/ZEPAの設定.txt", settings()},
        {"教材/w.vnx", "w"},
        {"教材/a.txt", "a"},
        {"教材/index.html", page("<a href=\"w.vnx&&&a.txt&&&b.txt\">w</a>")}};
    for (const auto& [path, bytes] : tree)
        dir.write(QString::fromUtf8(path), bytes);
    // Takes away the VUNO of the flat layout, which the fixture has written, so that just the one
    // inside 教材 can be found.
    QFile::remove(dir.host(QStringLiteral("VUNO/vuno.exe")));

    // The ending .exe is not part of the folder's name, and neither is the underscore below: both
    // names lead to 教材.
    const CheckReport plain = check(QStringLiteral("教材.exe"));
    // The link's list names b.txt, which is missing, but outside classroom mode nobody needs the
    // list.
    EXPECT_EQ(plain.exitStatus(), 0) << reportText(plain).toStdString();
    EXPECT_EQ(plain.startAddress,
              QStringLiteral("file://") + dir.win(QStringLiteral("教材\\index.html")));

    const CheckReport classroom = check(QStringLiteral("_教材.exe"));
    const auto missing = linesSaying(classroom, QStringLiteral("一覧のファイルがありません"));
    // a.txt is there and b.txt is not, so one line is right; the start of the link, w.vnx, exists
    // as well.
    ASSERT_EQ(missing.size(), 1U) << reportText(classroom).toStdString();
    EXPECT_TRUE(missing.front()->what.endsWith(QStringLiteral("\\b.txt")));
    EXPECT_EQ(classroom.problems(), 1);
    // Without a <SAVE> the folder from <NAME> lies in the material's own folder.
    EXPECT_EQ(classroom.saveFolder, dir.win(QStringLiteral("教材\\作品\\")));
}

TEST_F(MaterialCheckTest, MissingVunoEndsTheCheckWithOneProblem) {
    QFile::remove(dir.host(QStringLiteral("VUNO/vuno.exe")));
    const CheckReport report = check();
    // One problem and no more: what depends on VUNO is not read, so no errors follow from its
    // absence.
    EXPECT_EQ(report.problems(), 1);
    EXPECT_EQ(linesSaying(report, QStringLiteral("VUNO が見つかりません")).size(), 1U);
    // What that leaves unchecked is said, with why.
    ASSERT_EQ(report.notChecked.size(), 1);
    EXPECT_TRUE(reportText(report).contains(QStringLiteral(
        "調べられなかったもの: 設定、名簿、ページ: VUNO のフォルダー (vuno.exe) がない")));
}

TEST_F(MaterialCheckTest, RosterCountsThatDisagreeWithTheLines) {
    // Two grades are named here but only 学年1.txt is written, which gives the first problem.
    dir.write(QStringLiteral("VUNO/学年名.txt"), kBom + "<学年名>\r\n１年\r\n２年\r\n");
    // Three more faults in one list: a second class without its <2> part, あおい twice in the first
    // class, and a last line that ends without a line break.
    dir.write(QStringLiteral("VUNO/学年1.txt"),
              kBom + "<学級名>\r\n１組\r\n２組\r\n<1>\r\nあおい\r\nあおい\r\nはると");
    const CheckReport report = check();
    const QString text = reportText(report);
    EXPECT_EQ(linesSaying(report, QStringLiteral("学年2.txt がありません")).size(), 1U)
        << text.toStdString();
    EXPECT_EQ(linesSaying(report, QStringLiteral("<2>")).size(), 1U) << text.toStdString();
    EXPECT_EQ(linesSaying(report, QStringLiteral("同じ名前")).size(), 1U) << text.toStdString();
    EXPECT_EQ(linesSaying(report, QStringLiteral("改行がない")).size(), 1U) << text.toStdString();
    // The total makes sure that these four are all, with no fault told twice under another
    // wording.
    EXPECT_EQ(report.problems(), 4) << text.toStdString();
}

// A class list the chooser shows whole, but with a name in a font too small for a child at
// the configured size, and a window smaller than the chooser is made for: notices, which
// leave the exit status alone; an ordinary list at 800 x 600 says nothing.
TEST_F(MaterialCheckTest, NamesTheChooserCanOnlyShowInTinyLettersAreNoticed) {
    const QString longName = QStringLiteral("マリア・フェルナンダ・ロドリゲス");
    dir.write(QStringLiteral("VUNO/学年1.txt"),
              kBom + "<学級名>\r\n<1>\r\nあおい\r\n佐藤　花子\r\n" + longName.toUtf8() + "\r\n");
    struct Case {
        QByteArray size;
        size_t longNotices, windowNotices;
    };
    // At 800 x 600 the long name alone is noticed. At 1920 x 1080 there is room for it, and at 640
    // x 480 the notice about the small window joins it.
    const Case cases[] = {
        {"<TATE>600</TATE><YOKO>800</YOKO>", 1, 0},
        {"<TATE>1080</TATE><YOKO>1920</YOKO>", 0, 0},
        {"<TATE>480</TATE><YOKO>640</YOKO>", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.toStdString());
        QByteArray text = settings();
        // Replaces the exact text from settings(); if that is written differently there, nothing
        // is replaced and all the cases run at 800 x 600.
        text.replace("<TATE>600</TATE><YOKO>800</YOKO>", c.size);
        dir.write(QStringLiteral("VUNO/ZEPAの設定.txt"), text);
        const CheckReport report = check();
        const auto small = linesSaying(report, QStringLiteral("小さな字"));
        EXPECT_EQ(small.size(), c.longNotices) << reportText(report).toStdString();
        for (const CheckLine* line : small) {
            EXPECT_EQ(line->label, longName);
            EXPECT_EQ(line->line, 5);
            // A notice informs without counting as a problem, which is why the exit status below
            // stays 0.
            EXPECT_EQ(line->mark, CheckMark::Notice);
        }
        EXPECT_EQ(linesSaying(report, QStringLiteral("800×600 より小さく")).size(),
                  c.windowNotices);
        EXPECT_EQ(report.exitStatus(), 0) << reportText(report).toStdString();
    }
}

// The demo handed out with the program must check clean in both modes: the check keeps it
// correct.
TEST(DemoMaterial, ChecksClean) {
    TempDir dir;
    const QString demo = QStringLiteral(ZEPA_SOURCE_DIR "/demo");
    QDirIterator it(demo, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile source(path);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        // Cuts off the demo's own path and the slash after it, so the files keep their places
        // relative to the temporary folder.
        dir.write(path.mid(demo.size() + 1), source.readAll());
    }
    // The check looks for this file before it reads anything else, and without it would end with
    // one problem.
    dir.write(QStringLiteral("VUNO/vuno.exe"), "stand-in");
    PosixFiles files{PathMapper()};
    IconvCodec ansi{"CP932"};
    for (const QString& program : {QStringLiteral("zepa"), QStringLiteral("_zepa")}) {
        // The probe always reports the program as usable, and the files are read directly instead
        // of through the listing view.
        MaterialCheck checker(files, ansi, [](const QString&) { return QString(); });
        const CheckReport report = checker.run({dir.win(), program, dir.win(QStringLiteral("D"))});
        EXPECT_EQ(report.problems(), 0) << reportText(report).toStdString();
        expectGuideHasEverySection(report);
        // Lower bounds, so that a walk that stops at the start page does not pass as a demo
        // without problems.
        EXPECT_GE(report.pages(), 3);
        EXPECT_GE(report.links(), 5);
    }
}

} // namespace
} // namespace zepa
