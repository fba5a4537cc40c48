/*
 * Converts link text to Windows paths, swaps the last part of an address or path, and judges names
 * meant for use below a folder. It works on strings alone and never looks at the disk. The name
 * check decodes no escapes, so a caller must decode a name before having it judged.
 */
#include "navigation/LinkForms.h"

#include "kernel/InvisibleCharacters.h"
#include "platform/LocalTarget.h"

#include <QRegularExpression>

namespace zepa {

namespace {

const QString kFileTripleSlash = QStringLiteral("file:///");
const QString kFileDoubleSlash = QStringLiteral("file://");

// The marker must be present: a failed search gives -1, and the cut would then fall inside the
// text. Both callers check first.
QString afterFirst(const QString& text, const QString& marker) {
    return text.mid(text.indexOf(marker) + marker.size());
}

// Without a separator the result is empty, so URLF and FILF then return S2 alone.
QString folderPart(const QString& path, QChar separator) {
    return path.left(path.lastIndexOf(separator) + 1);
}

} // namespace

QString CutNN2(const QString& S) {
    QString text = S;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    text.replace(QStringLiteral("%20"), QStringLiteral(" "));
    text.replace(QStringLiteral("%22"), QStringLiteral("\""));
    return text;
}

QString CutNN(const QString& S) {
    // A web address is a web address whatever its query or fragment holds: "file:///" inside
    // "http://host/x?file:///C:/tool.exe" names nothing on this computer.
    if (!isLocalTarget(S)) return S;
    QString text = S;
    if (text.contains(kFileTripleSlash)) text = CutNN2(afterFirst(text, kFileTripleSlash));
    if (text.contains(kFileDoubleSlash)) {
        const QString rest = afterFirst(text, kFileDoubleSlash);
        // "file://server/share/a" names a network share: its slashes stay, as "\\server\share\a".
        // "file://C:\a" is a drive path written after the marker.
        const bool drive = rest.size() >= 2 && rest.at(1) == u':';
        text = CutNN2(drive || rest.startsWith(u'\\') ? rest : QStringLiteral("//") + rest);
    }
    return text;
}

QString URLF(const QString& S1, const QString& S2) {
    return folderPart(S1, QLatin1Char('/')) + S2;
}

QString FILF(const QString& S1, const QString& S2) {
    return folderPart(S1, QLatin1Char('\\')) + S2;
}

NameRefusal refuseName(const QString& name) {
    if (holdsInvisibleCharacter(name)) return NameRefusal::Control;
    // Must be caught before the split, which turns "\a" into an empty component and "a"; the loop
    // would accept both.
    if (name.startsWith(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/')))
        return NameRefusal::Rooted;
    if (name.contains(QLatin1Char(':'))) return NameRefusal::Drive;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    const QStringList components = name.split(separators);
    bool anyName = false;
    for (const QString& component : components) {
        // Windows drops trailing dots and blanks, so ".. " and "..." climb like "..".
        QString trimmed = component;
        while (trimmed.endsWith(QLatin1Char('.')) || trimmed.endsWith(QLatin1Char(' ')))
            trimmed.chop(1);
        // "a\.. \b" is refused here, while "..a" keeps its letter and passes. Empty components, as
        // in "a\\b", are skipped.
        if (!component.isEmpty() && trimmed.isEmpty() && component.startsWith(QStringLiteral("..")))
            return NameRefusal::ParentStep;
        if (!trimmed.isEmpty()) anyName = true;
    }
    // A name of "." alone trims to nothing and counts as Empty.
    return anyName ? NameRefusal::None : NameRefusal::Empty;
}

ExportArguments exportArguments(const QString& path) {
    const qsizetype last = path.lastIndexOf(QLatin1Char('\\'));
    if (last < 0) return {QString(), path, path};
    ExportArguments arguments;
    arguments.F2 = path.mid(last + 1);
    arguments.F1 = path.left(last);
    const qsizetype parent = arguments.F1.lastIndexOf(QLatin1Char('\\'));
    arguments.FF = arguments.F1.mid(parent + 1);
    return arguments;
}

} // namespace zepa
