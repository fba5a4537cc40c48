#include "platform/PathMapper.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

using zepa::PathMapper;
using zepa::testing::TempDir;

TEST(PathMapper, MapsDrivesOntoTheHost) {
    const PathMapper mapper(PathMapper::parseDrives("D=/media/dvd;e=/mnt/usb/"));
    struct Case {
        const char* windows;
        const char* host;
    } cases[] = {
        {"Z:\\home\\pupil\\index.html", "/home/pupil/index.html"},
        {"z:/home/pupil", "/home/pupil"},
        {"Z:\\", "/"},
        {"D:\\教材\\a.vnx", "/media/dvd/教材/a.vnx"},
        {"E:\\works\\", "/mnt/usb/works/"},
        {"Z:\\a\\.\\b\\..\\c", "/a/c"},
        {"Z:\\..\\..\\etc", "/etc"},
        {"Z:\\a\\\\b", "/a/b"},
        {"C:\\Windows", ""},          // no such drive here
        {"\\\\server\\share\\x", ""}, // network folders do not exist here
        {"\\\\?\\Z:\\x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper.toHost(QString::fromUtf8(c.windows)), QString::fromUtf8(c.host))
            << c.windows;
}

TEST(PathMapper, IgnoresMalformedDriveSettings) {
    const auto drives = PathMapper::parseDrives("D=relative;XY=/a;=/b;F=/ok");
    EXPECT_EQ(drives.size(), 1);
    EXPECT_EQ(drives.value('F'), "/ok");
}

TEST(PathMapper, FindsNamesWhoseCaseDiffers) {
    TempDir dir;
    dir.write("Material/VUNO/Vuno.ini", "Kanji");
    const PathMapper mapper;
    EXPECT_EQ(mapper.toHost(dir.win("material\\vuno\\VUNO.INI")),
              dir.host("Material/VUNO/Vuno.ini"));
    // The part that does not exist yet keeps the case it was given.
    EXPECT_EQ(mapper.toHost(dir.win("MATERIAL\\New\\File.txt")), dir.host("Material/New/File.txt"));
}

TEST(PathMapper, TurnsHostPathsIntoWindowsPaths) {
    const PathMapper mapper(PathMapper::parseDrives("D=/media/dvd"));
    EXPECT_EQ(mapper.toWindows("/home/pupil/教材"), QString::fromUtf8("Z:\\home\\pupil\\教材"));
    EXPECT_EQ(mapper.toWindows("/media/dvd/教材"), QString::fromUtf8("D:\\教材"));
    EXPECT_EQ(mapper.toWindows("/media/dvdx"), "Z:\\media\\dvdx");
    EXPECT_EQ(mapper.toWindows("/"), "Z:\\");
}

TEST(PathMapper, RelativePathsStartInTheCurrentFolder) {
    TempDir dir;
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.host());
    const QString mapped = PathMapper().toHost("sub\\file.txt");
    QDir::setCurrent(before);
    EXPECT_EQ(mapped, QDir(dir.host()).canonicalPath() + "/sub/file.txt");
}
