#include "platform/BrowserAddress.h"

#include "platform/LocalTarget.h"
#include "platform/PathMapper.h"

namespace zepa {
namespace {

bool startsWithDrive(const QString& text) {
    return PathMapper::isWindowsAbsolute(text);
}

// What follows "file:" as a path the seam can map: "Z:\a", "\\server\share\a" or a host
// path "/a". The browser's own forms are percent-encoded; a path pasted after "file://"
// with backslashes is not.
QString localPathOf(QString rest) {
    const bool encoded = !rest.contains(u'\\');
    if (encoded) rest = QUrl::fromPercentEncoding(rest.toUtf8());
    // "file://server/share/a" is how a network share appears in an address.
    const bool shareHost = rest.startsWith(QLatin1String("//")) && rest.size() > 2 &&
                           rest.at(2) != u'/' && rest.at(2) != u'\\' &&
                           !startsWithDrive(rest.mid(2));
    if (shareHost) return QStringLiteral("\\\\") + rest.mid(2).replace(u'/', u'\\');
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    if (rest.startsWith(QLatin1String("\\\\"))) return rest;
    while (rest.startsWith(u'\\'))
        rest.remove(0, 1);
    if (startsWithDrive(rest)) return rest;
    return QLatin1Char('/') + rest; // "file:///home/..." as a host would write it
}

} // namespace

QUrl toBrowserUrl(const QString& address, const Files& files) {
    const bool fileForm = address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    if (!fileForm && !isLocalTarget(address)) return QUrl::fromUserInput(address);

    // "#top" and "?x=1" belong to the address, not to the file's name.
    QString rest = fileForm ? address.mid(5) : address;
    QString fragment, query;
    bool hasFragment = false, hasQuery = false;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
        hasFragment = true;
    }
    if (const qsizetype mark = rest.indexOf(u'?'); mark >= 0) {
        query = rest.mid(mark + 1);
        rest.truncate(mark);
        hasQuery = true;
    }

    const QString path = fileForm ? localPathOf(rest) : rest;
    // "//server/share" is a share for the seam to map, not a host path.
    const bool hostForm = path.startsWith(u'/') && !path.startsWith(QLatin1String("//"));
    const QString host = hostForm ? path : files.hostPath(path);
    if (host.isEmpty()) return QUrl{address};
    QUrl url = QUrl::fromLocalFile(host);
    if (hasQuery) url.setQuery(query, QUrl::TolerantMode);
    if (hasFragment) url.setFragment(fragment, QUrl::TolerantMode);
    return url;
}

QString fromBrowserUrl(const QUrl& url, const Files& files) {
    if (!url.isLocalFile()) return url.toString();
    QString path = files.windowsPath(url.toLocalFile());
    // Escape what would otherwise be read back as something else: "%" first, so that a
    // file named "a%20b.html" stays that file.
    path.replace(u'%', QLatin1String("%25"));
    path.replace(u'#', QLatin1String("%23"));
    path.replace(u'?', QLatin1String("%3F"));
    path.replace(u' ', QLatin1String("%20"));
    path.replace(u'\\', u'/');
    QString address = path.startsWith(QLatin1String("//")) ? QStringLiteral("file:") + path
                                                           : QStringLiteral("file:///") + path;
    if (url.hasQuery()) address += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    if (url.hasFragment()) {
        // The browser keeps "#" inside a fragment as it is, and a list link's "###folder"
        // must reach the filter that way; QUrl's encoded form would write it as "%23". A
        // Japanese folder name reads back in its letters, as the path does.
        QString fragment =
            url.fragment(QUrl::EncodeSpaces | QUrl::EncodeDelimiters | QUrl::EncodeReserved);
        fragment.replace(QLatin1String("%23"), QLatin1String("#"));
        address += QLatin1Char('#') + fragment;
    }
    return address;
}

} // namespace zepa
