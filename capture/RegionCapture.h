#pragma once

#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/Feedback.h"
#include "platform/Files.h"

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <functional>

class QObject;

namespace zepa {

// The region window without its window: the frozen grab, the rubber band drawn into it, and
// HCOPY, which puts the region on the clipboard and saves it where the pupil says.
class RegionCapture {
public:
    // The window's caption, which its save dialog shows as its title.
    static const QString kCaption;
    // SavePictureDialog1's filter and default extension.
    static const QString kFilter;
    static const QString kDefaultSuffix;
    static const QString kRefusedFormat;
    static const QString kNotSaved;
    static const QString kFullDisk;
    // Said instead of the dialog or the write when the folder on a share gives no answer: a
    // call into it would hold the window until the server answers again.
    static const QString kSilentFolder;
    // Asked before a file is replaced; %1 is the existing file's name as the disk spells it.
    static const QString kReplaceQuestion;

    RegionCapture(Files& files, Clipboard& clipboard, Dialogs& dialogs, Feedback& feedback);

    // The open-work dialog's starting folder, asked after a confirmed save.
    std::function<QString()> openDialogFolder;
    // Now, for the name the save dialog proposes.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Called once the rubber band is gone, before the save dialog covers the picture.
    std::function<void()> beforeSave;

    QImage Image1;       ///< the frozen grab; the rubber band is drawn into it
    bool FDrag = false;  ///< a rubber band is in progress
    QPoint DownPt;       ///< where it started
    QRect R;             ///< the current rectangle, exclusive right and bottom edges
    QString saveFolder;  ///< where SavePictureDialog1 starts
    QString pupilFolder; ///< the folder SavePictureDialog1 never leads above

    // A new showing over `grab`: no rubber band is left over from the last one.
    void begin(const QImage& grab);

    // True when the press closes the window (the right button).
    bool Image1MouseDown(QPoint point, bool rightButton);
    void Image1MouseMove(QPoint point);
    // True when the release ends the capture (a rubber band was in progress); `owner` is
    // the window the save dialog and its messages stay above.
    bool Image1MouseUp(QObject* owner);
    void HCOPY(QObject* owner);

    // The part of Image1 changed since the last call.
    QRegion takeDirty();

private:
    void outline();
    // The file the pupil settles on, under the name it is written as; empty when cancelled.
    // A No to the question about replacing a file brings the dialog back.
    QString confirmedFile(SaveRequest request);
    // False, after saying so, when the folder gives no answer within a second.
    bool answers(const QString& folder);
    static constexpr int kAnswerWaitMs = 1000;
    Files& files_;
    Clipboard& clipboard_;
    Dialogs& dialogs_;
    Feedback& feedback_;
    QRegion dirty_;
};

} // namespace zepa
