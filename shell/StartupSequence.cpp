#include "shell/StartupSequence.h"

#include "kernel/Errors.h"
#include "kernel/Settings.h"
#include "navigation/LinkForms.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "shell/SideBar.h"
#include "shell/UsageLog.h"

#include <QSet>

#include <optional>

namespace zepa {
namespace {

const QString kDesktopWord = QStringLiteral("デスクトップ");
const QString kNoName = QStringLiteral("無名");

QString withBackslash(const QString& folder) {
    return folder + QLatin1Char('\\');
}

} // namespace

QString StartupSequence::stem(const QString& programName) {
    QString name = programName;
    if (name.startsWith(u'_')) name.remove(0, 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool StartupSequence::decideLayout() {
    MainState& s = state_;
    Files& files = platform_.files;

    s.DESKTOP = withBackslash(platform_.desktop.desktopFolder());
    s.DVD = false;
    s.DL = false;

    const QString name = s.programFile.mid(fileNameStart(s.programFile));
    s.DL = name.startsWith(u'_');
    S_ = stem(name);
    s.KIJUN = s.programFile.left(s.programFile.size() - name.size());
    s.ZEPAHOZONDIR = s.KIJUN;

    // A read-only medium is a current folder where nothing can be created. The folder S is
    // made when the name is free; when it is taken (by this folder from an earlier run, by
    // the material's folder, or by the program file itself when it has no extension) the
    // folder is tried another way.
    const QString here = withBackslash(files.currentFolder());
    const QString probe = here + S_;
    const bool writable = files.anyExists(probe)
                              ? files.canCreateIn(here)
                              : files.createFolder(probe, false) || files.folderExists(probe);
    if (!writable) s.DVD = true;
    window_.processEvents();

    const QString subFolderBase = s.KIJUN + S_ + QLatin1Char('\\');
    if (!S_.isEmpty() && files.fileExists(subFolderBase + QStringLiteral("VUNO\\vuno.exe")))
        s.KIJUN2 = subFolderBase;
    else if (files.fileExists(s.KIJUN + QStringLiteral("VUNO\\vuno.exe")))
        s.KIJUN2 = s.KIJUN;
    else
        return false;

    s.ZEPAHOZONDIR = s.KIJUN2;
    s.VUNOEDIR = s.KIJUN2 + QStringLiteral("VUNO");
    s.RULE = s.KIJUN2 + QStringLiteral("VUNO\\ZEPAの設定.txt");
    s.RULEDIR = s.KIJUN2 + QStringLiteral("VUNO");
    s.KANA = s.KIJUN2 + QStringLiteral("VUNO\\Vuno.ini");
    s.VUNOEXE = s.KIJUN2 + QStringLiteral("VUNO\\vuno.exe");
    return true;
}

bool StartupSequence::readSettings(BadNumbers badNumbers) {
    MainState& s = state_;
    try {
        TT_ = text_.BLOAD(s.RULE);
    } catch (const FileError&) {
        throw FileError(QStringLiteral("設定ファイル「%1」がないか、開けません。").arg(s.RULE),
                        s.RULE);
    }
    if (TT_.isEmpty()) return false;
    const auto value = [this](const char* tag) {
        const QString name = QString::fromLatin1(tag);
        return tagValue(TT_, QLatin1Char('<') + name + QLatin1Char('>'),
                        QStringLiteral("</") + name + QLatin1Char('>'));
    };
    // A number the settings must hold; a wrong one is named with its tag and line, unless the
    // caller reads on past it.
    const auto number = [&](const char* tag, int (*convert)(const QString&)) -> std::optional<int> {
        const QString text = value(tag);
        try {
            return convert(text);
        } catch (const ConversionError&) {
            if (badNumbers != BadNumbers::Stop) return std::nullopt;
            const QString name = QString::fromLatin1(tag);
            qsizetype at = TT_.indexOf(QLatin1Char('<') + name + QLatin1Char('>'));
            if (at < 0) at = TT_.indexOf(QStringLiteral("</") + name + QLatin1Char('>'));
            const int line = at < 0 ? 0 : int(QStringView(TT_).left(at).count(u'\n')) + 1;
            throw ConversionError(text, s.RULE, line, name);
        }
    };

    if (const auto height = number("TATE", toInteger)) window_.setOuterHeight(*height);
    s.YY = number("VNYY", toIntegerOrZero).value_or(0);
    if (const auto width = number("YOKO", toInteger)) window_.setOuterWidth(*width);
    s.XX = number("VNXX", toIntegerOrZero).value_or(0);
    s.HOME = homeAddress(value("HOME"));
    s.OPEN1 = value("OPEN1");
    s.OPEN2 = value("OPEN2");
    s.OPEN3 = value("OPEN3");
    s.OPEN4 = value("OPEN4");
    s.OPEN5 = value("OPEN5");
    window_.setButtonVisible(Button::SpeedButton8, value("PEN") != QLatin1String("0"));
    CLIP_ = value("CLIP");
    const bool clipShown = CLIP_ != QLatin1String("0");
    window_.setButtonVisible(Button::SpeedButton9, clipShown);
    window_.setButtonVisible(Button::SpeedButton10, clipShown);
    LDVN_ = value("LOAD");
    s.HOZON = value("NAME");
    s.HOZONDIR = value("SAVE");
    s.outsideSites = OutsideSites::fromSettings(TT_);
    s.GAKUNEN.clear();
    s.KUMI.clear();
    s.SHIMEI.clear();
    return true;
}

void StartupSequence::resolveSaveBase() {
    MainState& s = state_;
    Files& files = platform_.files;
    const QString& dir = s.HOZONDIR;
    if (dir.isEmpty()) {
        s.ZEPAHOZONDIR = s.DVD ? s.DESKTOP : s.KIJUN2;
        return;
    }
    if (dir == kDesktopWord) {
        s.ZEPAHOZONDIR = s.DESKTOP;
        return;
    }
    if (dir.contains(u':') || dir.startsWith(QLatin1String("\\\\")))
        s.ZEPAHOZONDIR = withBackslash(dir); // drive, network folder
    else if (dir.startsWith(u'/')) {
        // A host absolute folder; one that no drive holds has no Windows form.
        const QString windows = files.windowsPath(dir);
        s.ZEPAHOZONDIR = windows.isEmpty() ? s.DESKTOP : withBackslash(windows);
    } else
        s.ZEPAHOZONDIR = s.KIJUN2 + withBackslash(dir);
    if (!files.folderExists(s.ZEPAHOZONDIR) && !files.createFolder(s.ZEPAHOZONDIR, true))
        s.ZEPAHOZONDIR = s.DESKTOP;
}

void StartupSequence::resolveStartPage() {
    MainState& s = state_;
    const Files& files = platform_.files;
    const QString candidates[] = {s.OPEN1, s.OPEN2, s.OPEN3, s.OPEN4, s.OPEN5};
    s.LOGO1.clear();
    const QString folders[] = {s.KIJUN + S_ + QLatin1Char('\\'), s.KIJUN};
    for (const QString& folder : folders)
        for (const QString& candidate : candidates)
            if (files.fileExists(folder + candidate)) {
                s.KIJUNDIR = folder;
                s.LOGO1 = candidate;
                return;
            }
    s.KIJUNDIR = s.KIJUN2;
}

void StartupSequence::composeSaveFolder() {
    MainState& s = state_;
    Files& files = platform_.files;
    resolveSaveBase();
    resolveStartPage();
    // A level that would leave the folder above it (a drive, a root, "..", a link out of it)
    // is left out: the names come from the settings and the roster, and the pupil's folder
    // stays in the save base.
    const auto leftOut = [&files](const QString& above, const QString& level) {
        if (isSafeName(level) && files.staysInside(above, above + withBackslash(level)))
            return false;
        qCInfo(lcShell).noquote() << "Save folder level left out, it leaves its folder:" << level;
        return true;
    };
    // An empty NAME still adds its backslash: the save folder is then the save base itself.
    s.ZEPAHOZON = s.ZEPAHOZONDIR;
    if (s.HOZON.isEmpty() || !leftOut(s.ZEPAHOZON, s.HOZON)) s.ZEPAHOZON += withBackslash(s.HOZON);
    if (!files.folderExists(s.ZEPAHOZON)) files.createFolder(s.ZEPAHOZON, true);
    for (const QString* level : {&s.GAKUNEN, &s.KUMI, &s.SHIMEI}) {
        if (level->isEmpty() || leftOut(s.ZEPAHOZON, *level)) continue;
        s.ZEPAHOZON += withBackslash(*level);
        if (!files.folderExists(s.ZEPAHOZON)) files.createFolder(s.ZEPAHOZON, true);
    }
    s.ZEPACLIP = s.ZEPAHOZON + QStringLiteral("clip.txt");
}

void StartupSequence::copyStarterWorks() {
    const MainState& s = state_;
    Files& files = platform_.files;
    // One look at the folder of VUNO's that holds the works instead of a hundred: only names
    // found there are tried. A LOAD value may name a sub-folder ("sub\課題").
    const qsizetype slash = std::max(LDVN_.lastIndexOf(u'\\'), LDVN_.lastIndexOf(u'/'));
    const QString folderPart = LDVN_.left(slash + 1);
    QSet<QString> present;
    for (const QString& name :
         files.listFiles(withBackslash(s.VUNOEDIR) + folderPart, {QStringLiteral("*.vnx")}))
        present.insert(name.toLower());
    for (int i = 1; i <= 100; ++i) {
        const QString name = LDVN_ + QString::number(i) + QStringLiteral(".vnx");
        const QString filePart = name.mid(slash + 1);
        if (!filePart.startsWith(u'.') && !present.contains(filePart.toLower())) continue;
        const QString target = s.ZEPAHOZON + name;
        const QString source = withBackslash(s.VUNOEDIR) + name;
        // A LOAD value may name a sub-folder, but never one outside either folder.
        if (!files.staysInside(s.ZEPAHOZON, target) || !files.staysInside(s.VUNOEDIR, source))
            continue;
        if (files.fileExists(target) || !files.fileExists(source)) continue;
        // Another PC starting in the same folder may copy the same work at the same moment.
        if (files.copyNewFile(source, target) == NewFile::Created && files.isReadOnly(target))
            files.clearReadOnly(target);
    }
}

void StartupSequence::resolveStartAddress() {
    MainState& s = state_;
    if (platform_.files.fileExists(s.KIJUNDIR + s.LOGO1)) {
        s.SYOKIURL = QStringLiteral("file://") + s.KIJUNDIR + s.LOGO1;
        return;
    }
    const qsizetype backslash = s.HOME.indexOf(u'\\');
    if (backslash >= 0) s.HOME = QStringLiteral("file://") + s.KIJUNDIR + s.HOME.mid(backslash + 1);
    s.SYOKIURL = s.HOME;
}

void StartupSequence::applyMenuButtons() {
    const bool kanji = text_.BLOAD(state_.KANA).contains(QLatin1String("Kanji"));
    state_.vunoIniEncoding = text_.encoding();
    window_.setButtonVisible(Button::SpeedButton14, kanji);
    window_.setButtonVisible(Button::SpeedButton13, !kanji);
    if (state_.DVD) {
        window_.setButtonEnabled(Button::SpeedButton13, false);
        window_.setButtonEnabled(Button::SpeedButton14, false);
        window_.setButtonHint(Button::SpeedButton13,
                              QStringLiteral("VUNO→漢字メニュー(DVD以外で可能)"));
        window_.setButtonHint(Button::SpeedButton14,
                              QStringLiteral("VUNO→ひらがなメニュー(DVD以外で可能)"));
    }
}

void StartupSequence::openFirstPage() {
    MainState& s = state_;
    // An empty clip would open a blank page at every start: it counts as no clip.
    if (CLIP_ != QLatin1String("0") && platform_.files.fileExists(s.ZEPACLIP))
        s.CLIPURL = text_.BLOAD(s.ZEPACLIP);
    const bool clipped = !s.CLIPURL.isEmpty();
    window_.setButtonHint(Button::SpeedButton9, clipButtonHint(clipped));
    showOpenClipButton(window_, clipped);
    window_.navigate(clipped ? s.CLIPURL : s.SYOKIURL);
}

StartupOutcome StartupSequence::run() {
    MainState& s = state_;
    Files& files = platform_.files;

    if (!decideLayout()) {
        window_.closeMainWindow();
        return StartupOutcome::VunoMissing;
    }
    startTime_ = platform_.desktop.nowText();
    if (!readSettings()) return StartupOutcome::EmptySettings;

    if (s.DL && files.fileExists(s.RULEDIR + QStringLiteral("\\学年1.txt"))) {
        window_.showChooser();
        window_.processEvents();
        if (s.SHIMEI.isEmpty()) {
            s.GAKUNEN.clear();
            s.KUMI.clear();
            platform_.feedback.beep();
            window_.MATE(QStringLiteral("おわりにします"), QString());
            window_.OWARI();
            return StartupOutcome::NoNameChosen;
        }
    }
    window_.processEvents();
    if (s.SHIMEI == kNoName) s.SHIMEI.clear();

    composeSaveFolder();
    window_.setButtonHint(Button::SpeedButton7, QStringLiteral("左：") + s.HOZON +
                                                    QStringLiteral("フォルダ／右：今のフォルダ"));
    window_.setCaption(s.ZEPAHOZON);
    copyStarterWorks();
    s.CSVDATA = usageLogStartLine(startTime_);
    if (!s.DVD) {
        const QString oldLog = s.ZEPAHOZON + kUsageLogName;
        if (files.fileExists(oldLog)) files.deleteFile(oldLog);
        window_.buildShapeLibraries(s.VUNOEDIR);
    }
    window_.setCaptureSaveFolder(s.ZEPAHOZON);
    resolveStartAddress();
    applyMenuButtons();
    openFirstPage();
    return StartupOutcome::FirstPageOpened;
}

} // namespace zepa
