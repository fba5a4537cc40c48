#include "platform/BrowserAddress.h"

#include "platform/PathMapper.h"

namespace zepa {

QUrl toBrowserUrl(const QString& address, const Files& files) {
    QString path;
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        path = address.mid(5);
        while (path.startsWith(u'/') || path.startsWith(u'\\'))
            path.remove(0, 1);
        // The browser's own form is percent-encoded; a path pasted after "file://" is not.
        if (!path.contains(u'\\')) path = QUrl::fromPercentEncoding(path.toUtf8());
        if (!PathMapper::isWindowsAbsolute(path))
            path = QLatin1Char('/') + path; // "file:///home/..." as a host would write it
    } else if (PathMapper::isWindowsAbsolute(address)) {
        path = address;
    } else {
        return QUrl::fromUserInput(address);
    }
    const QString host = path.startsWith(u'/') ? path : files.hostPath(path);
    if (host.isEmpty()) return QUrl{address};
    return QUrl::fromLocalFile(host);
}

QString fromBrowserUrl(const QUrl& url, const Files& files) {
    if (!url.isLocalFile()) return url.toString();
    QString path = files.windowsPath(url.toLocalFile());
    path.replace(u'\\', u'/');
    path.replace(u' ', QLatin1String("%20"));
    QString address = QStringLiteral("file:///") + path;
    if (url.hasFragment()) address += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    return address;
}

} // namespace zepa
