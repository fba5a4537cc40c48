/*
 * Pins how settings text becomes values: tagValue cuts the text between two tags, toInteger and
 * toIntegerOrZero convert it, and homeAddress completes a start address. Each function is called
 * directly with literal input, so the tests share no state. Missing tags yield text or an empty
 * string, whereas a malformed number raises ConversionError.
 */
#include "kernel/Settings.h"
#include "fakes/TextMatchers.h"
#include "kernel/Errors.h"

#include <gtest/gtest.h>

using namespace zepa;
using zepa::testing::ContainsText;

TEST(Settings, TagValues) {
    struct Case {
        const char* text;
        const char* open;
        const char* close;
        const char* value;
    } cases[] = {
        {"x<TATE>600</TATE>y", "<TATE>", "</TATE>", "600"},
        {"<NAME> 作品 \r\n</NAME>", "<NAME>", "</NAME>", " 作品 \r\n"}, // taken exactly
        {"<LOAD>a</LOAD><LOAD>b</LOAD>", "<LOAD>", "</LOAD>", "a"},     // the first pair counts
        {"<LOAD></LOAD>", "<LOAD>", "</LOAD>", ""},
        {"nothing here", "<HOME>", "</HOME>", ""},
        {"<SAVE>D:\\x", "<SAVE>", "</SAVE>", ""}, // no closing tag
        {"</PEN>0<PEN>", "<PEN>", "</PEN>", ""},  // opening after closing
        // Only the opening tag missing: from the character at the tag's length up to the
        // closing tag (1-based), so a stray value still reaches the program.
        {"abcdefgh</CLIP>", "<CLIP>", "</CLIP>", "fgh"},
        {"abcd</PEN>", "<PEN>", "</PEN>", ""},
        {"abcdefgh</OPEN1>", "<OPEN1>", "</OPEN1>", "gh"},
    };
    // With the opening tag missing, its length sets the start: <CLIP> has 6 characters, so
    // abcdefgh gives fgh. <PEN> has 5, which is past the end of abcd and gives an empty value.
    for (const Case& c : cases)
        EXPECT_EQ(tagValue(QString::fromUtf8(c.text), c.open, c.close), QString::fromUtf8(c.value))
            << c.text;
}

TEST(Settings, WholeNumbers) {
    EXPECT_EQ(toInteger("600"), 600);
    EXPECT_EQ(toInteger("-5"), -5);
    EXPECT_EQ(toInteger("+7"), 7);
    EXPECT_EQ(toIntegerOrZero(""), 0);
    // Surrounding blanks, line breaks, letters O, a full-width zero and a number beyond 32 bits
    // are refused. The empty string is refused too, although toIntegerOrZero accepts it.
    for (const char* bad : {"", "6OO", " 600", "600\r\n", "1.5", "-", "99999999999", "０"}) {
        try {
            toInteger(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.value(), QString::fromUtf8(bad));
            EXPECT_THAT(e.message(), ContainsText(QString::fromUtf8(bad)));
        }
    }
}

TEST(Settings, HomeAddressEndsInAPage) {
    EXPECT_EQ(homeAddress(""), "index.html");
    // A trailing slash gets index.html appended; an address already naming a page is returned
    // unchanged.
    EXPECT_EQ(homeAddress("http://127.0.0.1/教材/"),
              QString::fromUtf8("http://127.0.0.1/教材/index.html"));
    EXPECT_EQ(homeAddress("top.html"), "top.html");
}
