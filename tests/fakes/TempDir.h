/*
 * Gives a test a temporary folder on disk and short calls to fill, read and list it. Paths go in
 * relative to that folder: host() makes them real paths, the file helpers build on it, and win()
 * names the same place on drive Z:. The folder is removed with the object.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace zepa::testing {

// Everything below `root` that `filters` admits, relative to it with "/", sorted.
inline QStringList listTree(const QString& root,
                            QDir::Filters filters = QDir::Files | QDir::Hidden) {
    QStringList entries;
    QDirIterator it(root, filters | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The extra 1 drops the slash after the root: below "/tmp/t", "/tmp/t/a/b" becomes "a/b".
    while (it.hasNext())
        entries << it.next().mid(root.size() + 1);
    entries.sort();
    return entries;
}

// A fresh folder per test, with helpers that speak both host and Windows paths.
class TempDir {
public:
    TempDir() { dir_.setAutoRemove(true); }
    QString host(const QString& relative = {}) const {
        return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
    }
    // "Z:\tmp\...\relative" with backslashes.
    QString win(const QString& relative = {}) const {
        QString path = QStringLiteral("Z:") + host(relative);
        path.replace('/', '\\');
        return path;
    }
    void write(const QString& relative, const QByteArray& bytes) const {
        // Opening for writing creates no folders, so the parents come first.
        QDir().mkpath(QFileInfo(host(relative)).path());
        QFile file(host(relative));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    void mkdir(const QString& relative) const { QDir().mkpath(host(relative)); }
    QByteArray read(const QString& relative) const {
        QFile file(host(relative));
        // A file that cannot be opened reads as empty; exists() tells it from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(host(relative)); }

private:
    QTemporaryDir dir_;
};

} // namespace zepa::testing
