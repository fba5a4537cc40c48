/*
 * Reads the lists of grades, classes and names from text files and checks the row of slots and the
 * count that each reader leaves behind. A case is written as plain text, encoded into a file in
 * the rule folder, read by one of the loaders of the flow, and compared with the row in its
 * screen. The table of cases runs with every pairing of encoding and line break, so the outcome
 * must depend on the text alone. Two separate tests cover a failed read after a good one and the
 * folder in which the files are sought.
 */
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "roster/ChooserFlow.h"

#include <QStringEncoder>
#include <gtest/gtest.h>
#include <optional>

namespace zepa {
namespace {

using testing::TempDir;
using testing::TestPlatform;

// Takes the place of the chooser's window: it records what the flow asks for and shows nothing.
class SilentPort : public ChooserPort {
public:
    void showMessage(const QString& text) override { messages << text; }
    void closeChooser() override { ++closes; }
    QStringList messages;
    int closes = 0;
};

// A row as the pupil sees it: the shown captions, "_" for a hidden slot, hidden slots at the
// end left out.
QString describe(const RosterRow& row) {
    // Slots "１年", "２年", hidden, "４年" and further hidden ones give "１年|２年|_|４年". A row with every
    // slot hidden gives an empty string.
    QStringList seen;
    for (const RosterEntry& entry : row)
        seen << (entry.shown ? entry.caption : QStringLiteral("_"));
    // Cut from the end alone, because a gap in the middle shows that later entries kept their
    // positions.
    while (!seen.isEmpty() && seen.last() == u"_")
        seen.removeLast();
    return seen.join(QLatin1Char('|'));
}

enum class Reader { Grades, Classes, Names };
// The values index the name tables below, here and in the enumeration of line breaks, so a new
// value needs a name at the same place in each table.
enum class Encoding { Utf8Bom, Cp932, Utf16LeBom };
enum class Breaks { CrLf, Lf, Cr };

// The row a reader must leave as it was.
const QString kUntouched = QStringLiteral("=");

struct ReaderCase {
    const char* name;
    Reader reader;
    // Written with "\n" for every line break; nothing: the file does not exist.
    std::optional<QString> content;
    // Passed to the names reader alone, where "1" finds the names under the header <1>. The other
    // cases leave it empty.
    QString K;
    // Written the way describe() gives it. An empty string means that all slots are hidden, which
    // is not the same as a row left untouched.
    QString row;
    // Counts the slots shown, not the positions: "１年|２年|_|４年" counts 3.
    int count;
};

// Readable names in test listings instead of the bytes of the case.
void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.name;
}
void PrintTo(Encoding e, std::ostream* out) {
    static const char* names[] = {"Utf8Bom", "Cp932", "Utf16LeBom"};
    *out << names[int(e)];
}
void PrintTo(Breaks b, std::ostream* out) {
    static const char* names[] = {"CrLf", "Lf", "Cr"};
    *out << names[int(b)];
}

// Each line gets its own break, the last one too, because a line without a break is not read as an
// entry.
QString numbered(const QString& prefix, int count) {
    QString text;
    for (int i = 1; i <= count; ++i)
        text += prefix + QString::number(i) + QLatin1Char('\n');
    return text;
}

// Three names in class 1 and two in class 2, so a mix-up of the classes shows in the count as well
// as in the row.
const QString kTwoClasses =
    QStringLiteral("<学級名>\n１組\n２組\n<1>\nあおい\nいつき\nうみ\n<2>\nえま\nおと\n");

// Grades fill at most seven slots, classes eight and names forty-two; what goes beyond is dropped
// from row and count. An empty line keeps its position free in all three lists. A lone "-" does so
// among the grades but is an ordinary caption among classes and names. The class list needs a
// following tag to end it, or no class is shown at all.
std::vector<ReaderCase> readerCases() {
    // A missing file leaves the row as it was. So does a missing tag for grades and classes, while
    // a missing header for names hides the whole row. A tag that is found with nothing under it
    // hides the row too.
    return {
        {"GradeDashLeavesPositionVacant",
         Reader::Grades,
         QStringLiteral("<学年名>\n１年\n２年\n-\n４年\n"),
         {},
         QStringLiteral("１年|２年|_|４年"),
         3},
        {"GradeListShowsOnlySevenOfNine",
         Reader::Grades,
         QStringLiteral("<学年名>\n") + numbered(QStringLiteral("学年"), 9),
         {},
         QStringLiteral("学年1|学年2|学年3|学年4|学年5|学年6|学年7"),
         7},
        {"GradeListIgnoresTextBeforeTagAndEndsAtNextTag",
         Reader::Grades,
         QStringLiteral("さくら小学校\n<学年名>\n１年\n\n３年\n<メモ>\n４年\n"),
         {},
         QStringLiteral("１年|_|３年"),
         2},
        {"GradeWithoutFinalLineBreakIsLost",
         Reader::Grades,
         QStringLiteral("<学年名>\n１年\n２年"),
         {},
         QStringLiteral("１年"),
         1},
        {"GradeKeepsSpaces",
         Reader::Grades,
         QStringLiteral("<学年名>\n １年 \n"),
         {},
         QStringLiteral(" １年 "),
         1},
        {"GradeListWithoutEntriesHidesRow",
         Reader::Grades,
         QStringLiteral("<学年名>\n"),
         {},
         QString(),
         0},
        {"GradeListWithoutTagLeavesRow",
         Reader::Grades,
         QStringLiteral("１年\n２年\n"),
         {},
         kUntouched,
         0},
        {"GradeListMissingLeavesRow", Reader::Grades, std::nullopt, {}, kUntouched, 0},

        {"ClassDashIsALabel",
         Reader::Classes,
         QStringLiteral("<学級名>\n１組\n-\n\n４組\n<1>\nあおい\n"),
         {},
         QStringLiteral("１組|-|_|４組"),
         3},
        {"ClassListShowsOnlyEightOfNine",
         Reader::Classes,
         QStringLiteral("<学級名>\n") + numbered(QStringLiteral("組"), 9) + QStringLiteral("<1>\n"),
         {},
         QStringLiteral("組1|組2|組3|組4|組5|組6|組7|組8"),
         8},
        {"ClassesWithoutNameListAreNoClasses",
         Reader::Classes,
         QStringLiteral("<学級名>\n１組\n２組\n"),
         {},
         QString(),
         0},
        {"GradeWithoutClasses",
         Reader::Classes,
         QStringLiteral("<学級名>\n<1>\nあおい\n"),
         {},
         QString(),
         0},
        {"ClassListWithoutTagLeavesRow",
         Reader::Classes,
         QStringLiteral("１組\n<1>\nあおい\n"),
         {},
         kUntouched,
         0},
        {"ClassListMissingLeavesRow", Reader::Classes, std::nullopt, {}, kUntouched, 0},

        {"NamesOfClassOne", Reader::Names, kTwoClasses, QStringLiteral("1"),
         QStringLiteral("あおい|いつき|うみ"), 3},
        {"NamesOfClassTwo", Reader::Names, kTwoClasses, QStringLiteral("2"),
         QStringLiteral("えま|おと"), 2},
        {"HeaderMissingHidesAllNames", Reader::Names, kTwoClasses, QStringLiteral("3"), QString(),
         0},
        {"HeaderMayCarryClassLabel", Reader::Names,
         QStringLiteral("<学級名>\n１組\n<1１組>\nあおい\nいつき\n"), QStringLiteral("1"),
         QStringLiteral("あおい|いつき"), 2},
        {"HeadersInAnyOrder", Reader::Names,
         QStringLiteral("<学級名>\n１組\n２組\n<2>\nえま\n<1>\nあおい\n"), QStringLiteral("1"),
         QStringLiteral("あおい"), 1},
        {"NameVacanciesKeepPositionsAndDashIsAName", Reader::Names,
         QStringLiteral("<学級名>\n<1>\nあおい\n\n-\n"), QStringLiteral("1"),
         QStringLiteral("あおい|_|-"), 2},
        {"NameWithoutFinalLineBreakIsLost", Reader::Names,
         QStringLiteral("<学級名>\n<1>\nあおい\nいつき"), QStringLiteral("1"),
         QStringLiteral("あおい"), 1},
        {"NameListShowsOnlyFortyTwo", Reader::Names,
         QStringLiteral("<学級名>\n<1>\n") + numbered(QStringLiteral("名"), 43),
         QStringLiteral("1"), numbered(QStringLiteral("名"), 42).chopped(1).replace('\n', '|'), 42},
        {"NamesFoundWithoutClassTag", Reader::Names, QStringLiteral("<1>\nあおい\nいつき\n"),
         QStringLiteral("1"), QStringLiteral("あおい|いつき"), 2},
        {"NameFileMissingLeavesRow", Reader::Names, std::nullopt, QStringLiteral("1"), kUntouched,
         0},
    };
}

QByteArray encoded(const QString& text, Encoding encoding, const AnsiCodec& ansi) {
    switch (encoding) {
    case Encoding::Utf8Bom:
        // The byte order mark in front tells the reader that the text is UTF-8.
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Cp932:
        // The one form without a byte order mark, so the reader has to recognise it by the lack of
        // one.
        return ansi.encode(text);
    case Encoding::Utf16LeBom:
        break;
    }
    // The encoder puts the mark in front of the first text it converts, so a new one is made for
    // each file.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return toUtf16(text);
}

// Works on its own copy of the text, since replace() changes the string in place. The cases
// contain bare "\n" alone, so no break is doubled.
QString withBreaks(QString text, Breaks breaks) {
    switch (breaks) {
    case Breaks::CrLf:
        return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    case Breaks::Cr:
        return text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    case Breaks::Lf:
        break;
    }
    return text;
}

class RosterReaders : public ::testing::Test {
protected:
    // Set after the flow has been built, which works because the flow looks the folder up at each
    // load and not once at the start.
    RosterReaders() { state.RULEDIR = dir.win(QStringLiteral("VUNO")); }

    void writeRoster(const QString& name, const QString& text,
                     Encoding encoding = Encoding::Utf8Bom, Breaks breaks = Breaks::CrLf) {
        // The breaks are exchanged while the text is still a QString. After encoding, a break in
        // UTF-16 takes two bytes and could not be replaced as one.
        dir.write(QStringLiteral("VUNO/") + name,
                  encoded(withBreaks(text, breaks), encoding, platform.ansi));
    }

    // Members are built in this order and the later ones are given the earlier ones: the text
    // files need the platform, and the flow needs the state, the text files and the port. Keep the
    // flow last.
    TempDir dir;
    TestPlatform platform;
    MainState state;
    TextFiles text{platform.files, platform.ansi};
    SilentPort port;
    ChooserFlow flow{state, text, platform.files, port};
};

class EveryRosterCase
    : public RosterReaders,
      public ::testing::WithParamInterface<std::tuple<ReaderCase, Encoding, Breaks>> {};

TEST_P(EveryRosterCase, GivesTheRowAndCount) {
    const auto& [c, encoding, breaks] = GetParam();
    // Classes and names stand in the same file, one for each grade, so both readers get the same
    // file name.
    const QString file =
        c.reader == Reader::Grades ? QStringLiteral("学年名.txt") : QStringLiteral("学年1.txt");
    // Without content nothing is written, and the reader meets a file that does not exist.
    if (c.content) writeRoster(file, *c.content, encoding, breaks);

    // An untouched screen, kept as the picture of a row that no reader has changed. The pointer
    // below refers into it.
    const ChooserScreen design;
    RosterRow row;
    // Starts at a value that no case expects, so a reader left out of the switch cannot pass as a
    // count of 0.
    int count = -1;
    const RosterRow* before = nullptr;
    switch (c.reader) {
    case Reader::Grades:
        flow.GAKUNENLOAD(file);
        row = flow.screen().grades, count = flow.M1, before = &design.grades;
        break;
    case Reader::Classes:
        flow.KUMILOAD(file);
        row = flow.screen().classes, count = flow.M2, before = &design.classes;
        break;
    case Reader::Names:
        flow.SHIMEILOAD(file, c.K);
        row = flow.screen().names, count = flow.M3, before = &design.names;
        break;
    }

    // Whole entries are compared here, because describe() leaves out the captions of hidden slots
    // and a change there would go unseen.
    if (c.row == kUntouched)
        EXPECT_EQ(row, *before);
    else
        EXPECT_EQ(describe(row), c.row);
    EXPECT_EQ(count, c.count);
}

std::vector<std::tuple<ReaderCase, Encoding, Breaks>> everyCombination() {
    std::vector<std::tuple<ReaderCase, Encoding, Breaks>> all;
    // With 24 cases, three encodings and three kinds of line break this makes 216 tests.
    for (const ReaderCase& c : readerCases())
        for (Encoding e : {Encoding::Utf8Bom, Encoding::Cp932, Encoding::Utf16LeBom})
            for (Breaks b : {Breaks::CrLf, Breaks::Lf, Breaks::Cr})
                all.emplace_back(c, e, b);
    return all;
}

std::string
caseName(const ::testing::TestParamInfo<std::tuple<ReaderCase, Encoding, Breaks>>& info) {
    const auto& [c, encoding, breaks] = info.param;
    static const char* encodings[] = {"Utf8Bom", "Cp932", "Utf16LeBom"};
    static const char* breakNames[] = {"CrLf", "Lf", "Cr"};
    // Gives names such as GradeKeepsSpaces_Cp932_Lf. GoogleTest requires them to be unique and
    // made of ASCII letters, digits and underscores, so the names of cases must keep to that.
    return std::string(c.name) + "_" + encodings[int(encoding)] + "_" + breakNames[int(breaks)];
}

INSTANTIATE_TEST_SUITE_P(Roster, EveryRosterCase, ::testing::ValuesIn(everyCombination()),
                         caseName);

TEST_F(RosterReaders, FailedReadKeepsThePreviousRowButResetsTheCount) {
    writeRoster(QStringLiteral("学年名.txt"), QStringLiteral("<学年名>\nいちねん\nにねん\n"));
    writeRoster(QStringLiteral("学年1.txt"), kTwoClasses);
    // Fills all three rows and counts first, so that the failed reads have something to keep and
    // something to reset.
    flow.GAKUNENLOAD(QStringLiteral("学年名.txt"));
    flow.KUMILOAD(QStringLiteral("学年1.txt"));
    flow.SHIMEILOAD(QStringLiteral("学年1.txt"), QStringLiteral("2"));

    // None of the files named in these three calls exists.
    flow.GAKUNENLOAD(QStringLiteral("ない.txt"));
    flow.KUMILOAD(QStringLiteral("学年7.txt"));
    flow.SHIMEILOAD(QStringLiteral("学年7.txt"), QStringLiteral("1"));

    EXPECT_EQ(describe(flow.screen().grades), QStringLiteral("いちねん|にねん"));
    EXPECT_EQ(describe(flow.screen().classes), QStringLiteral("１組|２組"));
    EXPECT_EQ(describe(flow.screen().names), QStringLiteral("えま|おと"));
    // Row and count part ways here: the old captions stay visible while the count says that
    // nothing was read. Code that uses the count must not infer it from the row.
    EXPECT_EQ(flow.M1, 0);
    EXPECT_EQ(flow.M2, 0);
    EXPECT_EQ(flow.M3, 0);
}

TEST_F(RosterReaders, RosterFilesAreFoundInRuleFolder) {
    writeRoster(QStringLiteral("学年名.txt"), QStringLiteral("<学年名>\nいちねん\n"));
    // The list exists in VUNO but not here, so finding it would mean that another folder was
    // searched.
    state.RULEDIR = dir.win(QStringLiteral("ほか"));
    flow.GAKUNENLOAD(QStringLiteral("学年名.txt"));
    EXPECT_EQ(flow.M1, 0);

    // The same flow finds the file as soon as the state names the right folder again; it does not
    // have to be rebuilt.
    state.RULEDIR = dir.win(QStringLiteral("VUNO"));
    flow.GAKUNENLOAD(QStringLiteral("学年名.txt"));
    EXPECT_EQ(flow.M1, 1);
}

} // namespace
} // namespace zepa
