#include "platform/BrowserAddress.h"
#include "platform/posix/PosixFiles.h"

#include <gtest/gtest.h>

using namespace zepa;

TEST(BrowserAddress, WindowsFormsBecomeHostFileUrls) {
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
    for (const Case& c : cases)
        EXPECT_EQ(toBrowserUrl(QString::fromUtf8(c.address), files), QUrl(QString::fromUtf8(c.url)))
            << c.address;
}

TEST(BrowserAddress, HostFileUrlsAreReportedInWindowsForm) {
    const PosixFiles files{PathMapper()};
    EXPECT_EQ(fromBrowserUrl(QUrl::fromLocalFile("/srv/a b/index.html"), files),
              "file:///Z:/srv/a%20b/index.html");
    EXPECT_EQ(fromBrowserUrl(QUrl("http://127.0.0.1/x?y=1"), files), "http://127.0.0.1/x?y=1");
}
