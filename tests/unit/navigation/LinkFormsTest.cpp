#include "navigation/LinkForms.h"
#include "fakes/Utf8.h"
#include "kernel/InvisibleCharacters.h"
#include "navigation/LinkGrammar.h"
#include "navigation/Manifest.h"

#include <gtest/gtest.h>

using namespace zepa;
using zepa::testing::u;

namespace {

struct Case {
    const char* input;
    const char* expected;
};

struct PairCase {
    const char* first;
    const char* second;
    const char* expected;
};

// Each case's text through `form` gives the case's expected text.
template <std::size_t N> void expectEach(QString (*form)(const QString&), const Case (&cases)[N]) {
    for (const Case& c : cases)
        EXPECT_EQ(form(u(c.input)), u(c.expected)) << c.input;
}

// The same for a form of two texts.
template <std::size_t N>
void expectEach(QString (*form)(const QString&, const QString&), const PairCase (&cases)[N]) {
    for (const PairCase& c : cases)
        EXPECT_EQ(form(u(c.first), u(c.second)), u(c.expected)) << c.first;
}

} // namespace

TEST(LinkFormsTest, CutNNGivesThePathBehindAFileAddress) {
    const Case cases[] = {
        {"file:///C:/教材/my%20works/a.vnx", "C:\\教材\\my works\\a.vnx"},
        {"file:///Z:/home/pupil/%22q%22.txt", "Z:\\home\\pupil\\\"q\".txt"},
        // A network share keeps its two leading slashes, as a Windows path does.
        {"file://server/share/a%20b.vnx", "\\\\server\\share\\a b.vnx"},
        {"file://C:\\教材\\a.vnx", "C:\\教材\\a.vnx"},
        {"file://\\\\server\\share\\a.vnx", "\\\\server\\share\\a.vnx"},
        // Upper case is no marker.
        {"FILE:///C:/a%20b.vnx", "FILE:///C:/a%20b.vnx"},
        {"File:///C:/x", "File:///C:/x"},
        // Other escapes stay, Japanese ones included.
        {"file:///C:/%E6%95%99/%41.vnx", "C:\\%E6%95%99\\%41.vnx"},
        // An address of another scheme is the web's, whatever it holds behind.
        {"about:file:///C:/x", "about:file:///C:/x"},
        {"http://host/x?file:///C:/tool.exe", "http://host/x?file:///C:/tool.exe"},
        // A second marker is cut too, after the first pass turned "/" into "\".
        {"file:///C:/file:///D:/x", "C:\\file:\\\\\\D:\\x"},
        {"xfile://file://a/b", "xfile://file://a/b"},
        {"http://example.test/a%20b.vnx", "http://example.test/a%20b.vnx"},
        {"C:\\plain\\path", "C:\\plain\\path"},
        {"", ""},
        {"file:///", ""},
        {"%2e%2e/x", "%2e%2e/x"},
    };
    expectEach(CutNN, cases);
}

TEST(LinkFormsTest, CutNN2ReplacesInOrderAndNothingElse) {
    const Case cases[] = {
        {"a/b/c", "a\\b\\c"},
        {"a%20b%22c%22", "a b\"c\""},
        {"%2520", "%2520"}, // no second round: "%25" stays, so "%2520" is not "%20"
        {"%%2020", "% 20"},
        {"%2e%2e/x", "%2e%2e\\x"},
        {"%20%20", "  "},
        {"%E3%81%82", "%E3%81%82"},
        {"", ""},
    };
    expectEach(CutNN2, cases);
}

TEST(LinkFormsTest, URLFAndFILFKeepTheFolderPart) {
    const PairCase urlf[] = {
        {"http://h.test/a/b/list.css", "x.vnx", "http://h.test/a/b/x.vnx"},
        {"http://h.test/a/", "x.vnx", "http://h.test/a/x.vnx"},
        {"nothing", "x.vnx", "x.vnx"},
        {"", "x", "x"},
        {"http://h.test/a\\b", "x", "http://h.test/x"},
        {"http://h.test/a?q=1/2", "x", "http://h.test/a?q=1/x"},
    };
    expectEach(URLF, urlf);
    const PairCase filf[] = {
        {"C:\\教材\\list.css", "x.vnx", "C:\\教材\\x.vnx"},
        {"C:\\教材\\", "x", "C:\\教材\\x"},
        {"list.css", "x", "x"},
        {"C:/a/b", "x", "x"},
    };
    expectEach(FILF, filf);
}

TEST(LinkFormsTest, NamesThatWouldLeaveTheirFolderAreRefused) {
    const struct {
        const char* name;
        NameRefusal refusal;
    } cases[] = {
        {"a.vnx", NameRefusal::None},
        {"sub\\deeper\\a.vnx", NameRefusal::None},
        {"sub/a.vnx", NameRefusal::None},
        {"作品 1.vnx", NameRefusal::None},
        {"..a.vnx", NameRefusal::None},
        {"a..b", NameRefusal::None},
        {".hidden", NameRefusal::None},
        {"%2e%2e\\x", NameRefusal::None}, // not decoded: a plain, odd name
        {"", NameRefusal::Empty},
        {".", NameRefusal::Empty},
        {"\\", NameRefusal::Rooted},
        {"\\a", NameRefusal::Rooted},
        {"/a", NameRefusal::Rooted},
        {"\\\\server\\share\\a", NameRefusal::Rooted},
        {"//server/share/a", NameRefusal::Rooted},
        {"\\\\?\\C:\\a", NameRefusal::Rooted},
        {"C:\\a", NameRefusal::Drive},
        {"C:a", NameRefusal::Drive},
        {"a.txt:stream", NameRefusal::Drive},
        {"http://h/a", NameRefusal::Drive},
        {"..", NameRefusal::ParentStep},
        {"..\\a", NameRefusal::ParentStep},
        {"a\\..\\..\\b", NameRefusal::ParentStep},
        {"a/../b", NameRefusal::ParentStep},
        {"a\\..", NameRefusal::ParentStep},
        {".. \\a", NameRefusal::ParentStep}, // Windows drops the trailing blank
        {"...\\a", NameRefusal::ParentStep},
        {"a\tb", NameRefusal::Control},
        {"\r\na.vnx", NameRefusal::Control},
        {"a\x7f", NameRefusal::Control},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refuseName(u(c.name)), c.refusal) << c.name;
    EXPECT_EQ(refuseName(QString(QChar(0)) + QStringLiteral("a")), NameRefusal::Control);
    EXPECT_EQ(refuseName(QString(300, QLatin1Char('x'))), NameRefusal::None);
    // Percent escapes become "..": refused only once the replacements have made a "\".
    EXPECT_EQ(refuseName(CutNN2(u("..%2F..%2Fx"))), NameRefusal::None);
    EXPECT_EQ(refuseName(CutNN2(u("../x"))), NameRefusal::ParentStep);
}

// A name from the web or the material may not hide characters: the controls and the format
// characters are refused wherever such a name becomes a file's, and a question shows them
// written out. Their visible look-alikes and ordinary letters pass as they are.
TEST(LinkFormsTest, InvisibleCharactersAreRefusedInNamesAndWrittenOutInQuestions) {
    const struct {
        const char* name;
        bool refused;
        const char* shown;
    } cases[] = {
        {"run\u202Efdp.exe", true, "run<U+202E>fdp.exe"},         // right-to-left override
        {"a\u202Ab\u202Cc.exe", true, "a<U+202A>b<U+202C>c.exe"}, // embedding and pop
        {"\u200Erun.exe", true, "<U+200E>run.exe"},               // left-to-right mark
        {"run\u200F.exe", true, "run<U+200F>.exe"},               // right-to-left mark
        {"\u2066a\u2069.exe", true, "<U+2066>a<U+2069>.exe"},     // isolates
        {"a\u200Bb.vnx", true, "a<U+200B>b.vnx"},                 // zero width space
        {"a\u200Db.vnx", true, "a<U+200D>b.vnx"},                 // zero width joiner
        {"a\uFEFFb.vnx", true, "a<U+FEFF>b.vnx"},                 // byte-order mark
        {"a\u00ADb.vnx", true, "a<U+00AD>b.vnx"},                 // soft hyphen
        {"a\U000E0041.vnx", true, "a<U+E0041>.vnx"},              // a tag, two UTF-16 units
        {"a\u0085b.vnx", true, "a<U+0085>b.vnx"},                 // a C1 control
        {"a\tb.vnx", true, "a<U+0009>b.vnx"},
        // The twins: what can be seen stays as it is.
        {"runfdp.exe", false, "runfdp.exe"},
        {"run\u2010fdp.exe", false, "run\u2010fdp.exe"}, // a hyphen
        {"作品\u30001.vnx", false, "作品\u30001.vnx"},   // the ideographic space
        {"\U0001F600.vnx", false, "\U0001F600.vnx"},     // outside the BMP, visible
        {"ｶﾀｶﾅ.vnx", false, "ｶﾀｶﾅ.vnx"},
    };
    for (const auto& c : cases) {
        const QString name = u(c.name);
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(holdsInvisibleCharacter(name), c.refused);
        EXPECT_EQ(refuseName(name) == NameRefusal::Control, c.refused);
        EXPECT_EQ(shownName(name), u(c.shown));
        // A list entry, a list folder and a manifest entry are refused alike.
        EXPECT_EQ(fetchableEntries({name}).empty(), c.refused);
        EXPECT_EQ(isSafeListFolder(name), !c.refused);
        EXPECT_EQ(isInstallable({name, QString()}), !c.refused);
        EXPECT_EQ(isInstallable({QStringLiteral("a.bmp"), name}), !c.refused);
    }
    // A lone half of a surrogate pair is no character to escape.
    EXPECT_EQ(shownName(QString(QChar(0xD800))), QString(QChar(0xD800)));
}

TEST(ManifestTest, EntriesAreReadAsWritten) {
    using E = std::vector<ManifestEntry>;
    const struct {
        const char* text;
        E entries;
    } cases[] = {
        {"a.vnx#Sub&b.bmp#Graphics\\Shape&",
         E{{u("a.vnx"), u("Sub")}, {u("b.bmp"), u("Graphics\\Shape")}}},
        {"a#f&tail without end", E{{u("a"), u("f")}}},
        {"", E{}},
        {"&", E{{u(""), u("")}}},
        {"&&&", E{{u(""), u("")}, {u(""), u("")}, {u(""), u("")}}},
        {"#f&", E{{u(""), u("f")}}},
        {"nohash&", E{{u(""), u("nohash")}}},
        {"a#f&\r\nb#g&", E{{u("a"), u("f")}, {u("\r\nb"), u("g")}}},
        {"a#f\r\n&", E{{u("a"), u("f\r\n")}}},
        {"x&y#z", E{{u("x&y"), u("")}}},
        {"かだい.vnx#作品&", E{{u("かだい.vnx"), u("作品")}}},
        {"a#b#c&", E{{u("a"), u("b#c")}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manifestEntries(u(c.text)), c.entries) << c.text;
}

TEST(ManifestTest, OnlyEntriesThatStayInVunosFolderAreInstalled) {
    const struct {
        const char* name;
        const char* folder;
        bool installable;
    } cases[] = {
        {"a.vnx", "", true},
        {"a.vnx", "Graphics\\Shape", true},
        {"sub/a.vnx", "x/y", true},
        {"", "f", false},
        {"\r\na.vnx", "f", false},
        {"a.vnx", "..", false},
        {"a.vnx", "..\\..\\x", false},
        {"a.vnx", "x/../../y", false},
        {"..\\a.vnx", "", false},
        {"a.vnx", "C:\\Windows", false},
        {"a.vnx", "\\\\server\\share", false},
        {"a.vnx", "/etc", false},
        {"C:a.vnx", "", false},
        {"a.vnx", "f\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInstallable({u(c.name), u(c.folder)}), c.installable)
            << c.name << " # " << c.folder;
}
