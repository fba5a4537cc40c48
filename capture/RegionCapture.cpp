#include "capture/RegionCapture.h"

#include "capture/RegionRules.h"
#include "kernel/InvisibleCharacters.h"
#include "kernel/WindowsPath.h"
#include "platform/Logging.h"

#include <utility>

namespace zepa {

const QString RegionCapture::kCaption = QStringLiteral("名前を付けて保存");
const QString RegionCapture::kFilter = QStringLiteral("JPEG|*.jpg;*.jpeg|BMP|*.bmp|全て(*.*)|*.*");
const QString RegionCapture::kDefaultSuffix = QStringLiteral("jpg");
const QString RegionCapture::kRefusedFormat =
    QStringLiteral("この形式では保存できません。.jpg .jpeg .bmp .png のどれかで保存してください。");
const QString RegionCapture::kNotSaved = QStringLiteral("保存できませんでした：");
const QString RegionCapture::kSilentFolder =
    QStringLiteral("保存する場所が応答しません。しばらく待ってから、もう一度おしてください。");
const QString RegionCapture::kFullDisk =
    QStringLiteral("保存する場所がいっぱいなので、画像を保存できませんでした。");
const QString RegionCapture::kReplaceQuestion =
    QStringLiteral("「%1」はもうあります。\r上書きしますか？");

RegionCapture::RegionCapture(Files& files, Clipboard& clipboard, Dialogs& dialogs,
                             Feedback& feedback)
    : files_(files), clipboard_(clipboard), dialogs_(dialogs), feedback_(feedback) {}

void RegionCapture::begin(const QImage& grab) {
    Image1 = grab;
    FDrag = false;
    R = QRect();
    dirty_ = QRegion(Image1.rect());
}

void RegionCapture::outline() {
    dirty_ += drawFocusRect(Image1, R);
}

bool RegionCapture::Image1MouseDown(QPoint point, bool rightButton) {
    if (rightButton) return true;
    outline();
    DownPt = point;
    FDrag = true;
    R = dragRectangle(point, point, Image1.size());
    outline();
    return false;
}

void RegionCapture::Image1MouseMove(QPoint point) {
    if (!FDrag) return;
    outline();
    R = dragRectangle(DownPt, point, Image1.size());
    outline();
}

bool RegionCapture::Image1MouseUp(QObject* owner) {
    // A release whose press this window never saw starts nothing and ends nothing.
    if (!FDrag) return false;
    FDrag = false;
    outline();
    if (beforeSave) beforeSave();
    HCOPY(owner);
    R = QRect();
    return true;
}

void RegionCapture::HCOPY(QObject* owner) {
    // An empty region would replace the full grab with nothing worth keeping.
    if (R.width() <= 0 || R.height() <= 0) return;
    const QImage NBMP = Image1.copy(R).convertToFormat(QImage::Format_RGB888);
    clipboard_.putImage(NBMP);
    feedback_.informationSound();
    // The region is on the clipboard already: a folder that does not answer loses nothing.
    if (!answers(saveFolder)) return;
    SaveRequest request;
    request.title = kCaption;
    request.filter = kFilter;
    request.defaultSuffix = kDefaultSuffix;
    request.folder = saveFolder;
    // The pupil's own folder and the folders below it: a save never lands in a classmate's.
    request.root = pupilFolder.isEmpty() ? saveFolder : pupilFolder;
    request.preview = NBMP;
    request.fileName = proposedPictureName(
        clock(), [this](const QString& name) { return files_.anyExists(saveFolder + name); });
    request.owner = owner;
    const QString F = confirmedFile(request);
    if (F.isEmpty()) return;
    saveFolder = nextSaveFolder(openDialogFolder ? openDialogFolder() : QString(), F);
    const PictureFormat format = pictureFormatOf(F);
    if (format == PictureFormat::Refused) {
        dialogs_.message(kRefusedFormat);
        return;
    }
    if (!answers(folderOf(F))) return;
    const QByteArray bytes = encodePicture(NBMP, format);
    // A name that was free when the pupil chose it is claimed, never written over: another PC
    // on the same share may have saved under it since.
    const bool saved = !bytes.isEmpty() &&
                       (files_.anyExists(F) ? files_.writeAll(F, bytes)
                                            : files_.createNewFile(F, bytes) == NewFile::Created);
    if (!saved) {
        qCInfo(lcCapture).noquote() << "Not saved:" << F << files_.errorString();
        dialogs_.error(files_.diskFull() ? kFullDisk : kNotSaved + F);
    }
}

bool RegionCapture::answers(const QString& folder) {
    if (folder.isEmpty() || files_.answersWithin(folder, kAnswerWaitMs)) return true;
    qCInfo(lcCapture).noquote() << "No answer from" << folder;
    dialogs_.message(kSilentFolder);
    return false;
}

QString RegionCapture::confirmedFile(SaveRequest request) {
    for (;;) {
        const SaveAnswer answer = dialogs_.saveFile(request);
        if (answer.path.isEmpty()) return {};
        const QString typed =
            fileNameWithSuffix(answer.path, kFilter, answer.filterIndex, kDefaultSuffix);
        // The name Windows writes: an existing file whose name differs in case only, or
        // "shot.jpg." without its dot, is the file that would be replaced.
        const QString host = files_.hostPath(typed);
        const QString mapped = host.isEmpty() ? QString() : files_.windowsPath(host);
        const QString F = mapped.isEmpty() ? typed : mapped;
        if (pictureFormatOf(F) == PictureFormat::Refused || !files_.fileExists(F) ||
            dialogs_.askYesNo(kReplaceQuestion.arg(shownName(F.mid(fileNameStart(F))))))
            return F;
        // A Windows save dialog stays open after a No, with the name still there to change.
        const qsizetype nameStart = fileNameStart(answer.path);
        request.folder = answer.path.left(nameStart);
        request.fileName = answer.path.mid(nameStart);
        request.filterIndex = answer.filterIndex;
    }
}

QRegion RegionCapture::takeDirty() {
    return std::exchange(dirty_, QRegion());
}

} // namespace zepa
