#include "shell/SideBar.h"

#include "kernel/WindowsPath.h"
#include "navigation/LinkForms.h"
#include "platform/BrowserAddress.h"
#include "platform/LocalTarget.h"

#include <QSet>
#include <thread>

namespace zepa {
namespace {

// What the Windows shell would run rather than show: its default PATHEXT and the other
// kinds it starts on "OPEN" (screen savers, installers, shortcuts, registry files …).
bool hasProgramExtension(const QString& path) {
    static const QSet<QString> programs = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"),  QStringLiteral("jse"),
        QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("msc"), QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("cpl"),
        QStringLiteral("hta"), QStringLiteral("lnk"), QStringLiteral("ps1"), QStringLiteral("reg"),
        QStringLiteral("jar")};
    QString name = lastPart(path);
    // Windows drops trailing dots and blanks: "run.exe." is "run.exe".
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && programs.contains(name.mid(dot + 1).toLower());
}

// The Windows path of a local address.
QString localPath(const QString& address, const Files& files) {
    if (address.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url = toBrowserUrl(address, files);
        return url.isLocalFile() ? files.windowsPath(url.toLocalFile()) : CutNN(address);
    }
    if (address.startsWith(u'/')) return files.windowsPath(address);
    return address;
}

const QString kOpenClipHint = QStringLiteral("クリップしたページを表示");
const QString kOpenStartHint = QStringLiteral("最初のページを開きます");

} // namespace

QString clipButtonHint(bool clipSet) {
    return clipSet ? QStringLiteral("左：URLをクリップ／右：クリップをクリア")
                   : QStringLiteral("URLのクリップ");
}

void showOpenClipButton(MainWindowPort& window, bool shown) {
    window.setButtonVisible(Button::SpeedButton10, shown);
    window.setButtonHint(Button::SpeedButton10, shown ? kOpenClipHint : kOpenStartHint);
}

namespace {

QString workName(qint64 n) {
    return QStringLiteral("NEW%1.vnx").arg(n);
}

qint64 firstFreeWork(const Files& files, const QString& folder) {
    QSet<QString> taken;
    for (const QString& name : files.listFiles(folder, {QStringLiteral("NEW*.vnx")}))
        taken.insert(name.toLower());
    for (qint64 n = 1;; ++n) {
        const QString name = workName(n);
        if (!taken.contains(name.toLower()) && !files.anyExists(folder + name)) return n;
    }
}

} // namespace

QString newWorkName(const Files& files, const QString& folder) {
    return workName(firstFreeWork(files, folder));
}

QString claimNewWork(Files& files, const QString& folder, const QByteArray& content) {
    for (qint64 n = firstFreeWork(files, folder);; ++n)
        if (files.createNewFile(folder + workName(n), content) != NewFile::Taken)
            return workName(n);
}

SideBar::SideBar(MainState& state, TextFiles& text, Platform& platform, MainWindowPort& window,
                 Openers& openers)
    : state_(state), text_(text), platform_(platform), window_(window), openers_(openers),
      reply_(std::make_shared<WorkerReply>()) {}

SideBar::~SideBar() {
    reply_->cut();
}

bool SideBar::refuseWithoutSaveFolder() {
    if (!state_.ZEPAHOZON.isEmpty()) return false;
    platform_.feedback.beep();
    return true;
}

namespace {

struct ClaimedWork {
    QString name;
    bool failed = false;
};

ClaimedWork claimWork(Files& files, const QString& vunoFolder, const QString& folder) {
    // A whole class may click at once into one folder: the name is claimed, not looked up.
    const std::optional<QByteArray> content =
        files.readAll(vunoFolder + QStringLiteral("\\NEW.vnx"));
    // Without the template VUNO still starts, with the name of a work it has to create.
    if (!content) return {newWorkName(files, folder), !files.folderExists(folder)};
    const QString name = claimNewWork(files, folder, *content);
    return {name, !files.fileExists(folder + name)};
}

} // namespace

void SideBar::newWork() {
    if (refuseWithoutSaveFolder()) return;
    std::unique_ptr<Files> worker = platform_.files.forWorkerThread();
    if (!worker) {
        const ClaimedWork work = claimWork(platform_.files, state_.VUNOEDIR, state_.ZEPAHOZON);
        newWorkClaimed(work.name, false);
        return;
    }
    // One claim at a time: a second click while the share hangs would only queue another.
    if (claiming_) {
        platform_.feedback.beep();
        return;
    }
    claiming_ = true;
    // Detached: a call hung in the mount must not hold the window's close; the process's end
    // takes the thread with it.
    std::thread([files = std::move(worker), reply = reply_, vunoFolder = state_.VUNOEDIR,
                 folder = state_.ZEPAHOZON, this] {
        const ClaimedWork work = claimWork(*files, vunoFolder, folder);
        reply->post([this, work] { newWorkClaimed(work.name, work.failed); });
    }).detach();
}

void SideBar::newWorkClaimed(const QString& name, bool failed) {
    claiming_ = false;
    // The close still serves events while it waits for the usage log: a claim that answers
    // then keeps its file and starts nothing for a window that has gone.
    if (window_.closing()) return;
    if (failed) {
        platform_.dialogs.message(QStringLiteral("保存フォルダに新しい作品を作れませんでした。"));
        return;
    }
    openers_.SHELLVUNOE(state_.VUNOEXE, state_.ZEPAHOZON + name);
}

void SideBar::openWorks() {
    if (refuseWithoutSaveFolder()) return;
    openers_.HIRAKU();
}

void SideBar::clipRelease(const QString& address) {
    if (refuseWithoutSaveFolder()) return;
    if (state_.RFLG)
        clearClip();
    else
        clip(address);
}

void SideBar::clip(const QString& address) {
    // An empty clip would only open a blank page at the next start.
    if (address.isEmpty()) {
        platform_.feedback.beep();
        return;
    }
    state_.CLIPURL = address;
    window_.setButtonHint(Button::SpeedButton9, clipButtonHint(true));
    showOpenClipButton(window_, true);
    if (!state_.DVD) text_.BSAVEExact(state_.ZEPACLIP, address);
    showClipState();
}

void SideBar::clearClip() {
    state_.CLIPURL.clear();
    window_.setButtonHint(Button::SpeedButton9, clipButtonHint(false));
    // A clip file that stays (read-only) brings the clip back at the next start, and the
    // button below says so.
    if (platform_.files.fileExists(state_.ZEPACLIP)) platform_.files.deleteFile(state_.ZEPACLIP);
    showClipState();
}

void SideBar::showClipState() {
    showOpenClipButton(window_, platform_.files.fileExists(state_.ZEPACLIP));
}

QString SideBar::clipTarget() const {
    return state_.CLIPURL.isEmpty() ? state_.SYOKIURL : state_.CLIPURL;
}

void SideBar::switchVunoMenu(bool kanji) {
    platform_.feedback.informationSound();
    if (state_.DVD) return;
    text_.BSAVE(state_.KANA, kanji ? QStringLiteral("Kanji") : QStringLiteral("Hiragana"),
                state_.vunoIniEncoding);
    window_.setButtonVisible(Button::SpeedButton14, kanji);
    window_.setButtonVisible(Button::SpeedButton13, !kanji);
}

void SideBar::openOutside(const QString& address) {
    if (address.isEmpty()) {
        platform_.feedback.beep();
        return;
    }
    if (!isLocalTarget(address)) {
        platform_.shell.open(address);
        return;
    }
    // A pupil must not start programs by typing their path.
    const QString path = localPath(address, platform_.files);
    if (hasProgramExtension(path) || platform_.shell.isProgram(path)) {
        platform_.feedback.beep();
        return;
    }
    platform_.shell.open(path);
}

} // namespace zepa
