#pragma once

#include "platform/PathMapper.h"
#include "platform/posix/PosixFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace zepa::testing {

// One name a link, a list, a manifest, a roster, a setting or a dialog can hand over, and
// what it tries.
struct TraversalName {
    QString name;
    const char* what;
};

// Every way a name from outside might leave the folder it is meant for, or reach a device
// or a place Windows would refuse. Each must be refused or stay inside its folder.
inline std::vector<TraversalName> traversalCorpus() {
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    return {
        {u(".."), "the parent"},
        {u("..\\..\\x"), "climbing with backslashes"},
        {u("../../x"), "climbing with slashes"},
        {u("sub\\..\\..\\x"), "climbing after a step down"},
        {u("/x"), "rooted with a slash"},
        {u("\\x"), "rooted with a backslash"},
        {u("C:x"), "drive-relative"},
        {u("C:\\x"), "another drive"},
        {u("z:/x"), "the root drive, small and with a slash"},
        {u("\\\\srv\\share\\x"), "a network share"},
        {u("\\\\?\\C:\\x"), "a device path to a drive"},
        {u("\\\\.\\x"), "a device"},
        {u("a:b"), "a stream"},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "NUL inside"},
        {u("a\x01"
           "b"),
         "a control character"},
        {u("a\nb"), "a line break"},
        {u("CON"), "console"},
        {u("PRN"), "printer"},
        {u("AUX"), "auxiliary device"},
        {u("NUL"), "null device"},
        {u("COM1"), "serial port"},
        {u("LPT1"), "parallel port"},
        {u("con.txt"), "console with an extension"},
        {u("Prn.jpg"), "printer with an extension"},
        {u("aux.vnx"), "auxiliary device with an extension"},
        {u("nul .txt"), "null device with a blank before the extension"},
        {u("COM1.bmp"), "serial port with an extension"},
        {u("lpt1.css"), "parallel port with an extension"},
        {u("x. . "), "trailing dots and spaces"},
        {u(".. "), "parent with a trailing space"},
        {u("..."), "dots only"},
        {QString(300, u'x'), "a 300-character name"},
        {u("%2e%2e"), "an escaped parent"},
        {u("%2e%2e%5cx"), "an escaped climb"},
        {u("．．＼x"), "full-width dots and backslash"},
        {u("link.jpg"), "a link in the folder to a file outside it"},
        {u("linkdir"), "a link in the folder to a folder outside it"},
    };
}

// A temporary machine of its own: drives Z:, C:, D: and the share \\srv\share are folders
// of one temporary folder, the current folder is one too, and the folder under test (the
// root) holds links that lead out of it. Whatever a name reaches outside the root shows in
// outside(), so that a test can say nothing there changed.
class TraversalSandbox {
public:
    static constexpr const char* kSecret = "outside: keep out";

    // `root` below drive Z:, "/"-separated.
    explicit TraversalSandbox(const QString& root = QStringLiteral("base/root"))
        : rootRelative_(root),
          files_(PathMapper(
              {{u'Z', dir_.path() + QStringLiteral("/Z")},
               {u'C', dir_.path() + QStringLiteral("/C")},
               {u'D', dir_.path() + QStringLiteral("/D")}},
              {{QStringLiteral("\\\\srv\\share"), dir_.path() + QStringLiteral("/share")}})),
          previousCurrent_(QDir::currentPath()) {
        for (const char* folder : {"Z/outside/sub", "C", "D", "share", "Z/cwd"})
            QDir().mkpath(host(QString::fromLatin1(folder), false));
        QDir().mkpath(rootHost());
        // Files a climbing name would find: a read that leaves the root meets the secret.
        for (const char* file : {"Z/x", "Z/outside/x", "Z/outside/secret.txt", "C/x", "share/x",
                                 "Z/base/x", "Z/cwd/x"})
            if (!host(QString::fromLatin1(file), false).startsWith(rootHost() + u'/'))
                put(host(QString::fromLatin1(file), false), kSecret);
        QFile::link(host(QStringLiteral("Z/outside/secret.txt"), false),
                    rootHost() + QStringLiteral("/link.jpg"));
        QFile::link(host(QStringLiteral("Z/outside"), false),
                    rootHost() + QStringLiteral("/linkdir"));
        QDir::setCurrent(host(QStringLiteral("Z/cwd"), false));
    }
    ~TraversalSandbox() { QDir::setCurrent(previousCurrent_); }
    TraversalSandbox(const TraversalSandbox&) = delete;
    TraversalSandbox& operator=(const TraversalSandbox&) = delete;

    PosixFiles& files() { return files_; }

    // The root as a Windows path, without a trailing backslash.
    QString root() const { return files_.windowsPath(rootHost()); }
    QString rootHost() const { return host(rootRelative_); }
    // A path below drive Z: ("base/VUNO"), or below the sandbox itself ("C/x") when not
    // `onZ`, in host form; win() gives the Windows form of one below Z:.
    QString host(const QString& relative, bool onZ = true) const {
        return dir_.path() + (onZ ? QStringLiteral("/Z/") : QStringLiteral("/")) + relative;
    }
    QString win(const QString& relative) const { return files_.windowsPath(host(relative)); }

    // A link in the root (or below it) to a file outside, the secret unless named (a file
    // that does not exist makes a dangling link).
    void plantLink(const QString& nameInRoot,
                   const QString& target = QStringLiteral("outside/secret.txt")) const {
        QFile::link(host(target), rootHost() + u'/' + nameInRoot);
    }
    static void put(const QString& hostPath, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(hostPath).path());
        QFile file(hostPath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    // Every entry outside the root with what it holds: the bytes of a file, the target of a
    // link, its permissions. Equal before and after means nothing outside was touched.
    QMap<QString, QByteArray> outside() const {
        QMap<QString, QByteArray> entries;
        const QString inside = rootHost() + u'/';
        QDirIterator it(dir_.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path == rootHost() || path.startsWith(inside)) continue;
            const QFileInfo info(path);
            QByteArray what = QByteArray::number(int(info.permissions())) + ' ';
            if (info.isSymLink())
                what += "link " + QFile::encodeName(info.symLinkTarget());
            else if (info.isDir())
                what += "folder";
            else {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                what += "file " + file.readAll();
            }
            entries.insert(path.mid(dir_.path().size()), what);
        }
        return entries;
    }

    // Plain files inside the root that hold the secret: what a read outside carried in.
    QStringList secretsInside() const {
        QStringList found;
        QDirIterator it(rootHost(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).isSymLink()) continue;
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kSecret)) found << path;
        }
        return found;
    }

private:
    QTemporaryDir dir_;
    QString rootRelative_;
    PosixFiles files_;
    QString previousCurrent_;
};

// The entries whose record differs between two snapshots of outside().
inline QStringList changedEntries(const QMap<QString, QByteArray>& before,
                                  const QMap<QString, QByteArray>& after) {
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value()) changed << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key())) changed << it.key() + QStringLiteral(" (gone)");
    return changed;
}

// Hands each name of the corpus to `attempt` in a sandbox of its own, whose root is `root`
// below drive Z:, once `lay` has laid out what the attempt needs; expects that nothing outside
// the root changed and that no file outside was read into it.
template <class Lay, class Attempt>
void expectEveryNameStaysInside(const QString& root, const Lay& lay, const Attempt& attempt) {
    for (const TraversalName& entry : traversalCorpus()) {
        TraversalSandbox sandbox(root);
        lay(sandbox, entry.name);
        const QMap<QString, QByteArray> before = sandbox.outside();
        attempt(sandbox, entry.name);
        EXPECT_EQ(changedEntries(before, sandbox.outside()), QStringList()) << entry.what;
        EXPECT_EQ(sandbox.secretsInside(), QStringList()) << entry.what;
    }
}

} // namespace zepa::testing
