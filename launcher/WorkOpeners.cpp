#include "launcher/WorkOpeners.h"

#include "kernel/WindowsPath.h"

namespace zepa {

namespace {

constexpr int triesPerRequest = 3;

} // namespace

WorkOpeners::WorkOpeners(MainState& state, Platform& platform, MainWindowPort& window, Sleep sleep)
    : state_(state), platform_(platform), window_(window), sleep_(std::move(sleep)) {}

bool WorkOpeners::startOnce(const QString& F1, const QString& F2) {
    const bool noProject = F2.isEmpty();
    const QString folder = noProject ? state_.ZEPAHOZON : folderOf(F2);
    window_.MATE(QStringLiteral("はじめます・・・"), lastPart(noProject ? F1 : F2));
    if (state_.XX < 1 || state_.YY < 1) {
        if (platform_.files.isReadOnly(F2)) platform_.files.clearReadOnly(F2);
        platform_.shell.run(F1, {F2}, folder);
        return true;
    }
    const Launch launch = RunExeFile(platform_.processes, window_, F1, F2, sleep_);
    if (launch.window)
        SetPositionSize(platform_.processes, platform_.dialogs, launch.window, 0, 0, state_.XX,
                        state_.YY);
    return launch.end != LaunchEnd::Failed;
}

// A nested request may grow failures_ while events run, so the count is read through back() each
// time and never held by reference.
void WorkOpeners::SHELLVUNOE(const QString& F1, const QString& F2) {
    failures_.push_back(0);
    while (!window_.closing()) {
        if (startOnce(F1, F2)) break;
        state_.AppFLG = ++failures_.back();
        // The close may have begun while RunExeFile was serving events; then no message is shown.
        if (window_.closing()) break;
        if (failures_.back() >= triesPerRequest) {
            SetPositionSize(platform_.processes, platform_.dialogs, std::nullopt, 0, 0, state_.XX,
                            state_.YY);
            break;
        }
        window_.processEvents();
    }
    failures_.pop_back();
    // The outer request's count returns: if it had failed twice before a nested one ran, AppFLG is
    // 2 again.
    state_.AppFLG = failures_.empty() ? 0 : failures_.back();
}

void WorkOpeners::EXE123(const QString& FF, const QString& F2) {
    QString program = FF;
    // "C:\a\run.exe+x y" starts "C:\a\run.exe" with x and y after the two fixed arguments; F2
    // counts only without a "+".
    QString argument = F2;
    // Split at the first "+" of the whole path, even one in a folder's name.
    if (const qsizetype plus = FF.indexOf(QLatin1Char('+')); plus >= 0) {
        program = FF.left(plus);
        argument = FF.mid(plus + 1);
    }
    // Each piece is an argument of its own, so an address cannot break out of its quotes.
    const QStringList arguments = QStringList{state_.programFile, window_.addressText()} +
                                  argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    platform_.shell.run(program, arguments, folderOf(program));
}

void WorkOpeners::HIRAKU() {
    openDialogFolder_ = state_.RFLG ? state_.KIJUNDIR : state_.ZEPAHOZON;
    const QStringList chosen = platform_.dialogs.openFiles(
        QStringLiteral("VUNOの作品"), QStringLiteral("LOGOの作品|*.vnx|ZEPA|*.vna|すべて|*.*"),
        openDialogFolder_);
    for (const QString& F : chosen) {
        if (platform_.files.isReadOnly(F)) platform_.files.clearReadOnly(F);
        if (F.contains(QLatin1String(".vnx"))) {
            if (platform_.files.fileExists(state_.VUNOEXE))
                SHELLVUNOE(state_.VUNOEXE, F);
            else
                platform_.shell.open(F);
            return;
        }
        if (F.contains(QLatin1String(".htm")) || F.contains(QLatin1String(".HTM"))) {
            window_.navigate(F);
            return;
        }
        if (F.contains(QLatin1String(".exe"))) {
            window_.MATE(F + QStringLiteral("をはじめます。"), QString());
            window_.processEvents();
            EXE123(F, QString());
            if (lastPart(F).contains(QLatin1Char('_'))) window_.OWARI();
            return;
        }
        platform_.shell.open(F);
    }
}

} // namespace zepa
