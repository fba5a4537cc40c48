#include "navigation/DesktopExport.h"

#include "kernel/InvisibleCharacters.h"
#include "kernel/WindowsPath.h"

#include <QDir>

namespace zepa {

namespace {

const int kListedFailures = 20;

QString failureMessage(const QStringList& failed) {
    QString text = QStringLiteral("次のファイルはコピーできませんでした。");
    for (const QString& file : failed.mid(0, kListedFailures))
        text += QLatin1Char('\r') + file;
    if (failed.size() > kListedFailures)
        text += QStringLiteral("\rほか %1 件").arg(failed.size() - kListedFailures);
    return text;
}

} // namespace

QString exportQuestion(const QString& FF, const QString& F2, bool withVuno) {
    return shownName(FF) + QStringLiteral(" を") + QLatin1Char('\r') +
           QStringLiteral("デスクトップ上の ") + shownName(F2) +
           (withVuno ? QStringLiteral(" にエクスポートします。")
                     : QStringLiteral(" にコピーします。"));
}

bool isRefusedDesktopName(const QString& F2) {
    return F2.isEmpty() || F2 == QStringLiteral(".") || F2 == QStringLiteral("..") ||
           F2.contains(QLatin1Char(':')) || F2.contains(QLatin1Char('\\')) ||
           F2.contains(QLatin1Char('/')) || holdsInvisibleCharacter(F2);
}

bool isRefusedSource(const QString& F1, const QString& desktop, const Files& files) {
    const QString source = files.hostPath(F1);
    if (source.isEmpty()) return true;
    const QString clean = QDir::cleanPath(source);
    // A drive's or a share's root: its whole disk would land on the desktop.
    const QString parent = QDir::cleanPath(files.hostPath(F1 + QLatin1String("\\..")));
    if (clean == QLatin1String("/") || parent == clean) return true;
    const QString target = QDir::cleanPath(files.hostPath(desktop));
    return target == clean || target.startsWith(clean + QLatin1Char('/'));
}

void DTPCOPY(const QString& F1, const QString& FF, const QString& F2, const QString& VN,
             const MainState& state, Platform& platform, CopyProgress& progress) {
    const QString desktop = platform.desktop.desktopFolder();
    const QString ToPath = desktop + QLatin1Char('\\') + F2;
    // A name that leads off the desktop, through a link there too, makes nothing.
    if (isRefusedDesktopName(F2) || !platform.files.staysInside(desktop, ToPath) ||
        isRefusedSource(F1, desktop, platform.files)) {
        platform.feedback.beep();
        return;
    }
    if (!platform.dialogs.askYesNo(exportQuestion(FF, F2, !VN.isEmpty()))) return;
    platform.files.createFolder(ToPath, false);

    QStringList failed;
    bool refused = false;
    progress.begin();
    const auto copyInto = [&](const QString& from, const QString& into) {
        const TreeCopyResult result =
            platform.files.copyTree(from, into, [&](int done, int total, const QString& file) {
                return progress.step(done, total, file);
            });
        failed << result.failed;
        refused = refused || result.refused;
        return !result.refused && !result.cancelled;
    };
    bool goOn = copyInto(F1, ToPath);
    if (goOn && !VN.isEmpty()) {
        const QString ZEPAEXE = lastPart(F1) + QStringLiteral(".exe");
        goOn = copyInto(state.VUNOEDIR, ToPath + QLatin1Char('\\') + FF);
        const QString program = ToPath + QLatin1Char('\\') + ZEPAEXE;
        // A copy exported earlier that exports itself again is its own target.
        if (goOn && !platform.files.sameFile(state.programFile, program) &&
            !platform.files.copyFile(state.programFile, program, true))
            failed << state.programFile;
        // A program that brings its own Qt cannot start without it on a PC that has none.
        const QString programFolder = state.programFile.left(state.programFile.lastIndexOf(u'\\'));
        const QString qtConf = programFolder + QStringLiteral("\\qt.conf");
        const QString runtime = programFolder + QStringLiteral("\\runtime");
        if (goOn && platform.files.fileExists(qtConf) && platform.files.folderExists(runtime) &&
            !platform.files.sameFile(qtConf, ToPath + QStringLiteral("\\qt.conf"))) {
            goOn = copyInto(runtime, ToPath);
            if (goOn &&
                !platform.files.copyFile(qtConf, ToPath + QStringLiteral("\\qt.conf"), true))
                failed << qtConf;
        }
    }
    progress.end();
    if (refused) platform.feedback.beep();
    if (!failed.isEmpty()) platform.dialogs.message(failureMessage(failed));
}

} // namespace zepa
