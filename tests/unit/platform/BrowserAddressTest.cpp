/*
 * Checks the conversion of addresses between the Windows spellings that pages and settings use and
 * the host file URLs the browser loads, together with the question of which spellings count as
 * local. toBrowserUrl goes one way and fromBrowserUrl the other, both asking a PosixFiles for the
 * path, whose PathMapper decides where a drive or share lies on the host. The round trip test
 * chains the two, so a character lost or encoded twice in either shows up there. The tests write
 * no files: the addresses and the mapping are the whole input.
 */
#include "platform/BrowserAddress.h"
#include "platform/LocalTarget.h"
#include "platform/posix/PosixFiles.h"

#include <gtest/gtest.h>

using namespace zepa;

TEST(BrowserAddress, WindowsFormsBecomeHostFileUrls) {
    // D: has to be mapped here, while Z: stands for the host's root without an entry: "Z:\srv\x"
    // becomes "/srv/x", and "D:\x" becomes "/media/dvd/x".
    const PosixFiles files{PathMapper(PathMapper::parseDrives("D=/media/dvd"))};
    struct Case {
        const char* address;
        const char* url;
    } cases[] = {
        {"file://Z:\\srv\\教材\\index.html", "file:///srv/教材/index.html"},
        {"file:///Z:/srv/a%20b/index.html", "file:///srv/a b/index.html"},
        {"D:\\教材\\index.html", "file:///media/dvd/教材/index.html"},
        {"file:///srv/x.html", "file:///srv/x.html"},
        {"http://127.0.0.1:8080/a.html", "http://127.0.0.1:8080/a.html"},
    };
    // The comparison is between parsed QUrls, not texts, so the plain space in an expected "a b"
    // equals the "%20" of the converted address.
    for (const Case& c : cases)
        EXPECT_EQ(toBrowserUrl(QString::fromUtf8(c.address), files), QUrl(QString::fromUtf8(c.url)))
            << c.address;
}

TEST(BrowserAddress, HostFileUrlsAreReportedInWindowsForm) {
    const PosixFiles files{PathMapper()};
    // An address handed back has to be a valid URL again, so the space of the host path returns as
    // "%20".
    EXPECT_EQ(fromBrowserUrl(QUrl::fromLocalFile("/srv/a b/index.html"), files),
              "file:///Z:/srv/a%20b/index.html");
    EXPECT_EQ(fromBrowserUrl(QUrl("http://127.0.0.1/x?y=1"), files), "http://127.0.0.1/x?y=1");
    // The browser sends a fragment's letters percent-encoded; a list's folder keeps its name.
    EXPECT_EQ(fromBrowserUrl(QUrl("file:///srv/a.vnx&&&b.bmp###%E3%81%BB%E3%81%97%20x"), files),
              QString::fromUtf8("file:///Z:/srv/a.vnx&&&b.bmp###ほし%20x"));
}

TEST(BrowserAddress, FragmentQueryAndPercentSurviveTheRoundTrip) {
    const PosixFiles files{PathMapper::fromSetting("\\\\school\\material=/srv/share")};
    // The percent rows pin how often a name is decoded: "a%2520b.html" names the file
    // "a%20b.html", and one decoding too many would open "a b.html" instead.
    struct Case {
        const char* address; // as the material, the settings or the browser write it
        const char* url;
        const char* reported; // what the browser's address then reads back as
    } cases[] = {
        {"file:///Z:/srv/教材/index.html#top", "file:///srv/教材/index.html#top",
         "file:///Z:/srv/教材/index.html#top"},
        {"file://Z:\\srv\\教材\\index.html#top", "file:///srv/教材/index.html#top",
         "file:///Z:/srv/教材/index.html#top"},
        {"file:///Z:/srv/a.html?x=1&y=2#part", "file:///srv/a.html?x=1&y=2#part",
         "file:///Z:/srv/a.html?x=1&y=2#part"},
        {"file:///Z:/srv/50%25.html", "file:///srv/50%25.html", "file:///Z:/srv/50%25.html"},
        {"file:///Z:/srv/a%2520b.html", "file:///srv/a%2520b.html", "file:///Z:/srv/a%2520b.html"},
        {"file:///Z:/srv/no%23fragment.html", "file:///srv/no%23fragment.html",
         "file:///Z:/srv/no%23fragment.html"},
        {"file://\\\\school\\material\\a b.html#x", "file:///srv/share/a b.html#x",
         "file://school/material/a%20b.html#x"},
        {"file://school/material/a%20b.html", "file:///srv/share/a b.html",
         "file://school/material/a%20b.html"},
        // A list link's folder: "###" reads back as written, not as "#%23%23".
        {"file:///Z:/srv/a.txt&&&b.txt###list", "file:///srv/a.txt&&&b.txt###list",
         "file:///Z:/srv/a.txt&&&b.txt###list"},
        {"file:///Z:/srv/ほし.vnx&&&え.bmp###ほしぐみ", "file:///srv/ほし.vnx&&&え.bmp###ほしぐみ",
         "file:///Z:/srv/ほし.vnx&&&え.bmp###ほしぐみ"},
    };
    for (const Case& c : cases) {
        const QUrl url = toBrowserUrl(QString::fromUtf8(c.address), files);
        EXPECT_EQ(url, QUrl(QString::fromUtf8(c.url))) << c.address;
        const QString reported = fromBrowserUrl(url, files);
        EXPECT_EQ(reported, QString::fromUtf8(c.reported)) << c.address;
        EXPECT_EQ(toBrowserUrl(reported, files), url) << "round trip of " << c.address;
    }
    // A file whose name holds "%" is the same file after the browser has reported it.
    for (const QString& name : {QStringLiteral("/srv/50%.html"), QStringLiteral("/srv/a%20b.html"),
                                QStringLiteral("/srv/a#b.html")}) {
        // fromLocalFile encodes the name's own signs, "50%.html" to "50%25.html" and "a#b.html" to
        // "a%23b.html". Were "#" left bare on the way back, the name would end at "a" and the rest
        // become a fragment.
        const QUrl url = QUrl::fromLocalFile(name);
        EXPECT_EQ(toBrowserUrl(fromBrowserUrl(url, files), files).toLocalFile(), name);
    }
}

// One notion of "local" for the filter, the address conversion and the shell: whatever the
// conversion reads as a path is local, in every spelling a page could use.
TEST(BrowserAddress, EveryFormThatReadsAsAPathIsLocalAndConvertsToAFile) {
    const PosixFiles files{PathMapper::fromSetting("D=/media/dvd;\\\\school\\material=/srv/share")};
    // What an address begins with decides, not what it contains: a file address inside a query, a
    // fragment or another scheme does not make the whole local. Browsers drop line breaks from a
    // URL, so "fi\nle:" still counts as a file address.
    struct Case {
        const char* text;
        bool local;
        const char* url; // what the browser is sent to; empty: not a file address
    } cases[] = {
        {"Z:\\srv\\a.html", true, "file:///srv/a.html"},
        {"z:/srv/a.html", true, "file:///srv/a.html"},
        {"d:/教材/a.html", true, "file:///media/dvd/教材/a.html"},
        {"D:\\教材\\a.html", true, "file:///media/dvd/教材/a.html"},
        {"\\\\school\\material\\a.html", true, "file:///srv/share/a.html"},
        {"//school/material/a.html", true, "file:///srv/share/a.html"},
        {"file:///Z:/srv/a.html", true, "file:///srv/a.html"},
        {"FILE:///Z:/srv/a.html", true, "file:///srv/a.html"},
        {"File://Z:\\srv\\a.html", true, "file:///srv/a.html"},
        {"/srv/a.html", true, "file:///srv/a.html"},
        {"c:a.html", true, ""},
        {"http://127.0.0.1/a\\b", false, ""},
        {"http://127.0.0.1/x?file:///Z:/srv/tool.exe", false, ""},
        {"http://127.0.0.1/x#file://Z:\\srv\\tool.exe", false, ""},
        {"view-source:file:///Z:/srv/a.html", false, ""},
        {"blob:file:///Z:/srv/a", false, ""},
        {"data:text/html,file:///Z:/srv/a", false, ""},
        {"fi\nle:///Z:/srv/a.html", true, ""},
        {"http://127.0.0.1/a.html", false, ""},
        {"https://127.0.0.1/z:/a.html", false, ""},
        {"about:blank", false, ""},
        {"javascript:void(0)", false, ""},
        {"mailto:a@example.org", false, ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(isLocalTarget(text), c.local) << c.text;
        const QUrl url = toBrowserUrl(text, files);
        // Rows with an empty url check isLocalTarget alone; their conversion result is not
        // compared. So "c:a.html", relative to a drive's current folder, is pinned as local and
        // nothing more.
        if (*c.url) {
            EXPECT_EQ(url, QUrl(QString::fromUtf8(c.url))) << c.text;
        }
    }
}
