/*
 * Turns text into the bytes of a named code page and back, and checks both directions against
 * exact bytes. Each test builds its own codec, so nothing passes from one to the next.
 */
#include "platform/posix/IconvCodec.h"

#include <gtest/gtest.h>

using zepa::IconvCodec;

TEST(IconvCodec, RoundTripsJapaneseInCp932) {
    const IconvCodec codec("CP932");
    const QString text = QString::fromUtf8("開始時刻=,ＺＥＰＡ ｶﾅ abc\r\n");
    const QByteArray bytes = codec.encode(text);
    // Two bytes for each of the two characters, so four bytes cover 開始.
    EXPECT_EQ(bytes.left(4), QByteArray("\x8A\x4A\x8E\x6E")); // 開始
    EXPECT_EQ(codec.decode(bytes), text);
}

TEST(IconvCodec, BadBytesAndUnmappableCharactersDoNotStopTheText) {
    const IconvCodec codec("CP932");
    // In CP932 the byte 81 opens a two-byte character that a blank cannot finish. The 81 alone
    // becomes U+FFFD, and the blank is read again as itself.
    EXPECT_EQ(codec.decode("a\x81 b"), QString::fromUtf8("a\xEF\xBF\xBD b"));
    // Here the text ends after the opening byte 82, which still has to leave its mark.
    EXPECT_EQ(codec.decode("abc\x82"), QString::fromUtf8("abc\xEF\xBF\xBD"));
    EXPECT_EQ(codec.encode(QString::fromUtf8("a😀b")), "a?b");
}

// Half a surrogate pair is one character the code page cannot hold; its neighbours stay.
TEST(IconvCodec, LoneSurrogateHalvesBecomeOneQuestionMarkEach) {
    const IconvCodec codec("CP932");
    const QString high(QChar(0xD800)), low(QChar(0xDC00));
    const struct {
        QString text;
        QByteArray expected;
    } cases[] = {
        {high + QStringLiteral("A"), "?A"},        {QStringLiteral("A") + high, "A?"},
        {low + QStringLiteral("A"), "?A"},         {high + high + QStringLiteral("A"), "??A"},
        {low + high + QStringLiteral("A"), "??A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec.encode(c.text), c.expected) << c.expected.constData();
}

TEST(IconvCodec, OtherCodePagesCanBeNamed) {
    EXPECT_EQ(IconvCodec("CP1252").decode("\xE9"), QString::fromUtf8("é"));
    // An unknown name fails when the codec is built, before there is any text to convert.
    EXPECT_THROW(IconvCodec("NO-SUCH-CODEPAGE"), std::runtime_error);
}
