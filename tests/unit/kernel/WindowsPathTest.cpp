#include "kernel/WindowsPath.h"

#include <gtest/gtest.h>

using namespace zepa;

TEST(WindowsPath, LastPartAndFolderSplitAtTheLastBackslash) {
    struct Case {
        const char* path;
        const char* lastPart;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\教材\\p.vnx", "p.vnx", "C:\\教材\\"},
        {"C:\\教材\\sub\\", "", "C:\\教材\\sub\\"},
        {"C:\\", "", "C:\\"},
        {"\\\\server\\share\\a.exe", "a.exe", "\\\\server\\share\\"},
        {"p.vnx", "p.vnx", ""},
        {"", "", ""},
        // Only "\" separates: a "/" is part of the name.
        {"C:\\a/b.txt", "a/b.txt", "C:\\"},
        {"http://127.0.0.1/a.vnx", "http://127.0.0.1/a.vnx", ""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(lastPart(path), QString::fromUtf8(c.lastPart));
        EXPECT_EQ(folderOf(path), QString::fromUtf8(c.folder));
        EXPECT_EQ(folderOf(path) + lastPart(path), path) << "the two parts make the path";
    }
}
