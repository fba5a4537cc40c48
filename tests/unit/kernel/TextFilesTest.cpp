/*
 * Covers reading and writing text files through one TextFiles object that remembers the encoding
 * of its last read. BLOAD detects the encoding, strips one mark and turns line breaks into CR LF;
 * BSAVE then writes in the remembered encoding. BSAVE1 ignores that memory, writes in the ANSI
 * code page and ends each line. The tests put raw bytes into a temporary folder on the host side
 * and address the same files by their Windows paths.
 */
#include "kernel/TextFiles.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/TextMatchers.h"
#include "kernel/Errors.h"

#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Writes each 16-bit unit as two bytes without a byte-order mark, so callers put the mark in
// front. For U+FF11 little-endian gives 11 FF and big-endian FF 11.
QByteArray utf16(const QString& text, bool little) {
    QByteArray bytes;
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        bytes.append(little ? lo : hi);
        bytes.append(little ? hi : lo);
    }
    return bytes;
}

} // namespace

class TextFilesTest : public ::testing::Test {
protected:
    TempDir dir;
    TestPlatform test;
    // Built from members of test, so it must stay declared after test: members are initialised in
    // declaration order.
    TextFiles text{test.files, test.ansi};
    const QString japanese = QString::fromUtf8("１年\r\n２年\r\n");
};

TEST_F(TextFilesTest, ReadsEveryEncodingByItsMark) {
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {
        {"utf8", "\xEF\xBB\xBF" + japanese.toUtf8(), TextEncoding::Utf8},
        {"utf16le", QByteArray("\xFF\xFE") + utf16(japanese, true), TextEncoding::Utf16LE},
        {"utf16be", QByteArray("\xFE\xFF") + utf16(japanese, false), TextEncoding::Utf16BE},
        {"cp932", test.ansi.encode(japanese), TextEncoding::Ansi},
    };
    // The same object reads all four files, so encoding() has to follow the latest read and not
    // keep an earlier one.
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        EXPECT_EQ(text.BLOAD(dir.win(c.name)), japanese) << c.name;
        EXPECT_EQ(text.encoding(), c.encoding) << c.name;
    }
}

// Exactly one byte-order mark belongs to the encoding; what follows it is the text as it is.
TEST_F(TextFilesTest, OnlyTheFirstByteOrderMarkIsRemoved) {
    const QString bom(QChar(0xFEFF));
    // The literals are split before A because a hex escape would otherwise swallow it as another
    // digit. The UTF-16 case passes its length of 6 explicitly, since the bytes end in a zero that
    // would otherwise end the string early.
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"utf8twice",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A",
         bom + QStringLiteral("A")},
        {"utf8once",
         "\xEF\xBB\xBF"
         "A",
         QStringLiteral("A")},
        {"utf16twice",
         QByteArray("\xFF\xFE\xFF\xFE"
                    "A\0",
                    6),
         bom + QStringLiteral("A")},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        EXPECT_EQ(text.BLOAD(dir.win(c.name)), c.expected) << c.name;
    }
}

TEST_F(TextFilesTest, EveryLineBreakBecomesCrLfAndNothingIsAddedAtTheEnd) {
    struct Case {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\r\nb\r\r", "a\r\n\r\nb\r\n\r\n"},
        {"", ""},
    };
    // CR LF counts as one break, while a lone LF or CR is a break of its own: LF, CR LF after a
    // gives two breaks, and CR, CR after b gives two more.
    for (const Case& c : cases) {
        dir.write("t.txt", c.bytes);
        EXPECT_EQ(text.BLOAD(dir.win("t.txt")), c.text) << c.bytes.constData();
    }
}

TEST_F(TextFilesTest, SaveWritesBackInTheEncodingLastRead) {
    const QByteArray files[] = {
        "\xEF\xBB\xBF" + japanese.toUtf8(),
        QByteArray("\xFF\xFE") + utf16(japanese, true),
        QByteArray("\xFE\xFF") + utf16(japanese, false),
        test.ansi.encode(japanese),
    };
    for (const QByteArray& bytes : files) {
        dir.write("in.txt", bytes);
        const QString loaded = text.BLOAD(dir.win("in.txt"));
        text.BSAVE(dir.win("out.txt"), loaded);
        // Comparing bytes shows that the byte-order mark removed on reading is put back. The
        // sample already uses CR LF, so normalising the breaks does not alter it.
        EXPECT_EQ(dir.read("out.txt"), bytes);
    }
}

TEST_F(TextFilesTest, SaveBeforeAnyReadIsAnsiWithoutLineBreakAdded) {
    // The fixture is new for each test, so this object has read nothing yet and uses its starting
    // encoding.
    text.BSAVE(dir.win("clip.txt"), QString::fromUtf8("http://例.jp/"));
    EXPECT_EQ(dir.read("clip.txt"), test.ansi.encode(QString::fromUtf8("http://例.jp/")));
}

TEST_F(TextFilesTest, SaveLinesEndsEveryLineWithCrLfInAnsi) {
    dir.write("bom.txt", "\xEF\xBB\xBFx"); // a Unicode read must not change BSAVE1
    text.BLOAD(dir.win("bom.txt"));
    // The text mixes CR, LF and CR LF and has no break after d; each becomes CR LF and the last
    // line gains one.
    text.BSAVE1(dir.win("log.csv"), QString::fromUtf8("開始\rb\nc\r\nd"));
    EXPECT_EQ(dir.read("log.csv"), test.ansi.encode(QString::fromUtf8("開始\r\nb\r\nc\r\nd\r\n")));
    // Empty text has no line to end, so the file is created with zero bytes.
    text.BSAVE1(dir.win("empty.csv"), QString());
    EXPECT_TRUE(dir.exists("empty.csv"));
    EXPECT_EQ(dir.read("empty.csv"), "");
}

TEST_F(TextFilesTest, FailuresNameTheFile) {
    try {
        text.BLOAD(dir.win("missing.txt"));
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), dir.win("missing.txt"));
        EXPECT_THAT(e.message(), ContainsText(dir.win("missing.txt")));
    }
    // The two writers differ on failure: BSAVE throws when the folder is missing, BSAVE1 returns
    // without an error.
    EXPECT_THROW(text.BSAVE(dir.win("no\\such\\folder.txt"), "x"), FileError);
    EXPECT_NO_THROW(text.BSAVE1(dir.win("no\\such\\folder.txt"), "x"));
}
