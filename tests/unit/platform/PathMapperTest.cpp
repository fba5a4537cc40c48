/*
 * Translates Windows paths into host paths and back, mostly by tables that pair a path with its
 * expected result. An empty result means that the path has no counterpart on the other side. A
 * mapper knows Z: as the root of the host even when it is given no setting; further drives and
 * network shares come from a setting string. Most tests work on names alone, while two use a real
 * folder, because the case of names and relative paths depend on the disk and the current folder.
 */
#include "platform/PathMapper.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

using zepa::PathMapper;
using zepa::testing::TempDir;

TEST(PathMapper, MapsDrivesOntoTheHost) {
    // A drive letter may be given in lower case and its folder with or without a closing slash. Z:
    // needs no entry.
    const PathMapper mapper(PathMapper::parseDrives("D=/media/dvd;e=/mnt/usb/"));
    // Dots are resolved by name, without a look at the disk: in Z:\a\.\b\..\c the single dot drops
    // out and ".." takes b away, which leaves /a/c.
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
        {"\\\\server\\share\\x", ""}, // an unmapped share is unreachable
        {"\\\\?\\Z:\\x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper.toHost(QString::fromUtf8(c.windows)), QString::fromUtf8(c.host))
            << c.windows;
}

TEST(PathMapper, FollowsWindowsNameRules) {
    const PathMapper mapper;
    // Dots and blanks are cut at the end of each name, not inside it: "c. .txt. " loses its last
    // two characters and becomes "c. .txt". The names with "\t" and "\n" hold a real tab and line
    // break, which are refused like the other forbidden characters.
    struct Case {
        const char* windows;
        const char* host; // empty: the operation fails, as it would on Windows
    } cases[] = {
        {"Z:\\a\\作品 \\", "/a/作品/"}, // trailing blanks and dots are dropped
        {"Z:\\a\\b...\\c. .txt. ", "/a/b/c. .txt"},
        {"Z:\\a\\...\\b", "/a/b"},      // a name of dots only is no name
        {"Z:\\a\\..\\..\\..\\b", "/b"}, // ".." stops at the root
        {"Z:\\a\\b\\..", "/a"},
        {"Z:\\a\\..\\b\\..\\", "/"},
        {"Z:\\a\\x<y", ""},
        {"Z:\\a\\x>y", ""},
        {"Z:\\a\\x:stream", ""},
        {"Z:\\a\\\"q\"", ""},
        {"Z:\\a\\x|y", ""},
        {"Z:\\a\\index.html?x=1", ""},
        {"Z:\\a\\*.vnx", ""},
        {"Z:\\a\\tab\there", ""},
        {"Z:\\a\\line\nbreak", ""},
        {"Z:\\x<y\\..\\b", "/b"}, // resolved before the name is looked at
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper.toHost(QString::fromUtf8(c.windows)), QString::fromUtf8(c.host))
            << c.windows;
}

TEST(PathMapper, DeviceNamesNameNothingWhateverTheirExtensionOrCase) {
    const PathMapper mapper;
    // What counts is the name up to its first dot, without blanks at its end and without regard to
    // case. "Aux.tar.gz" gives Aux and is refused; ".con" gives an empty stem and passes. After
    // COM a single digit from 1 is reserved, the superscript ¹ included, so COM0 and COM10 are
    // ordinary names.
    struct Case {
        const char* windows;
        const char* host;
    } cases[] = {
        {"Z:\\a\\CON", ""},
        {"Z:\\a\\prn.txt", ""},
        {"Z:\\a\\Aux.tar.gz", ""},
        {"Z:\\a\\NUL \\b", ""},  // a folder on the way too
        {"Z:\\a\\nul .txt", ""}, // blanks before the extension do not help
        {"Z:\\a\\COM1.jpg", ""},
        {"Z:\\a\\lpt9", ""},
        {"Z:\\a\\COM\u00b9", ""},
        {"Z:\\a\\CON.", ""},
        {"Z:\\a\\CONSOLE", "/a/CONSOLE"}, // only the whole stem counts
        {"Z:\\a\\COM0", "/a/COM0"},
        {"Z:\\a\\COM10", "/a/COM10"},
        {"Z:\\a\\xCON.txt", "/a/xCON.txt"},
        {"Z:\\a\\.con", "/a/.con"},
        {"Z:\\dev\\null", "/dev/null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper.toHost(QString::fromUtf8(c.windows)), QString::fromUtf8(c.host))
            << c.windows;
}

TEST(PathMapper, AHostNameHoldingABackslashHasNoWindowsForm) {
    // A dialog on the host may hand back "..\\..\\x.jpg" as one name; read as a Windows path
    // it would climb two folders.
    const PathMapper mapper;
    EXPECT_EQ(mapper.toWindows("/home/pupil/..\\..\\x.jpg"), "");
    EXPECT_EQ(mapper.toWindows("/home/pupil/a\\b"), "");
    // With slashes the ".." is a real step up the path and is resolved: pupil drops out and
    // /home/x.jpg is left.
    EXPECT_EQ(mapper.toWindows("/home/pupil/../x.jpg"), "Z:\\home\\x.jpg");
}

TEST(PathMapper, MapsNetworkSharesNamedInTheSetting) {
    // Drives and shares stand in one setting, divided by semicolons. A share may be written with
    // either kind of slash.
    const PathMapper mapper =
        PathMapper::fromSetting("D=/media/dvd;\\\\Server\\Works=/mnt/works/;//nas/pub=/srv/pub");
    struct Case {
        const char* windows;
        const char* host;
    } cases[] = {
        {"\\\\server\\works\\作品\\1.vnx", "/mnt/works/作品/1.vnx"}, // case of the share
        {"\\\\SERVER\\WORKS", "/mnt/works/"},
        {"//nas/pub/a.html", "/srv/pub/a.html"},
        {"\\\\server\\works\\..\\..\\etc", "/mnt/works/etc"}, // ".." stays in the share
        {"\\\\server\\other\\x", ""},
        {"\\\\server", ""},
        {"\\\\?\\UNC\\server\\works", ""},
        {"D:\\x", "/media/dvd/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapper.toHost(QString::fromUtf8(c.windows)), QString::fromUtf8(c.host))
            << c.windows;

    // The way back uses the spelling of the setting, Server and Works, whatever case was asked for
    // earlier.
    EXPECT_EQ(mapper.toWindows("/mnt/works/作品"), QString::fromUtf8("\\\\Server\\Works\\作品"));
    // The root of a share gets a closing backslash, as the root of a drive does.
    EXPECT_EQ(mapper.toWindows("/srv/pub"), "\\\\nas\\pub\\");
    // A mapped folder has to match whole names: /srv/public begins with the letters of /srv/pub
    // but does not lie in it, so it falls back to Z:.
    EXPECT_EQ(mapper.toWindows("/srv/public"), "Z:\\srv\\public");
    // Dropped in turn: a server without a share, a folder below a share, a host folder that is not
    // absolute, and a share without a server.
    EXPECT_EQ(PathMapper::parseShares("\\\\a=/x;\\\\a\\b\\c=/y;\\\\a\\b=rel;\\\\\\b=/z").size(), 0);
}

TEST(PathMapper, IgnoresMalformedDriveSettings) {
    // A relative folder, a drive of two letters and a missing letter are each skipped without
    // spoiling the valid entry after them.
    const auto drives = PathMapper::parseDrives("D=relative;XY=/a;=/b;F=/ok");
    EXPECT_EQ(drives.size(), 1);
    EXPECT_EQ(drives.value('F'), "/ok");
}

TEST(PathMapper, FindsNamesWhoseCaseDiffers) {
    TempDir dir;
    dir.write("Material/VUNO/Vuno.ini", "Kanji");
    const PathMapper mapper;
    // Each name on the way is matched with what is on disk, so the result has the spelling of the
    // real folders and file.
    EXPECT_EQ(mapper.toHost(dir.win("material\\vuno\\VUNO.INI")),
              dir.host("Material/VUNO/Vuno.ini"));
    // The part that does not exist yet keeps the case it was given.
    EXPECT_EQ(mapper.toHost(dir.win("MATERIAL\\New\\File.txt")), dir.host("Material/New/File.txt"));
}

TEST(PathMapper, TurnsHostPathsIntoWindowsPaths) {
    const PathMapper mapper(PathMapper::parseDrives("D=/media/dvd"));
    EXPECT_EQ(mapper.toWindows("/home/pupil/教材"), QString::fromUtf8("Z:\\home\\pupil\\教材"));
    // This folder lies under the root, which is Z:, and under D: as well; the closer mapping is
    // chosen.
    EXPECT_EQ(mapper.toWindows("/media/dvd/教材"), QString::fromUtf8("D:\\教材"));
    EXPECT_EQ(mapper.toWindows("/media/dvdx"), "Z:\\media\\dvdx");
    EXPECT_EQ(mapper.toWindows("/"), "Z:\\");
}

TEST(PathMapper, RelativePathsStartInTheCurrentFolder) {
    TempDir dir;
    // The current folder belongs to the whole process. It is put back before the check, so that
    // later tests do not start in a folder that is about to vanish.
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.host());
    const QString mapped = PathMapper().toHost("sub\\file.txt");
    QDir::setCurrent(before);
    // The system reports the current folder with its links resolved, so the expected path must be
    // resolved too in case the temporary folder is reached through a link.
    EXPECT_EQ(mapped, QDir(dir.host()).canonicalPath() + "/sub/file.txt");
}
