/*
 * Drives RegionCapture by press, move and release over a made-up picture, with fake dialogs,
 * clipboard and sounds but real files in a temporary folder. The release does the whole job before
 * it returns: it puts the region on the clipboard, asks for a name and writes the file. A test
 * therefore sets the dialog's answers first, then drags, then looks at the recorded requests, the
 * clipboard and the bytes on disk. Folders go to the capture in Windows form, while the checks
 * list and remove files by host path. Most settings outlive a drag, so tests that loop over cases
 * set them anew each round.
 */
#include "capture/RegionCapture.h"
#include "fakes/FakePlatform.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <gtest/gtest.h>

#include <vector>

namespace zepa {
namespace {

using testing::TempDir;
using testing::TestPlatform;

// Neighbouring pixels differ, so a region cut one pixel off does not compare equal. For example,
// (100, 100) gets red 300 % 256 = 44, green 700 % 256 = 188 and blue 10000 % 256 = 16.
QImage patternScreen(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 3 % 256, y * 7 % 256, (x * y) % 256));
    return picture;
}

// The fixture begins with a grab already showing and the same grab on the clipboard. `test` must
// stay declared above `capture`, whose initialiser uses its files, clipboard, dialogs and
// feedback. The save folder and the pupil's folder are both works/ at first; tests that need to
// tell them apart move the save folder.
class RegionCaptureTest : public ::testing::Test {
protected:
    RegionCaptureTest() {
        dir.mkdir(QStringLiteral("works"));
        dir.mkdir(QStringLiteral("other"));
        capture.saveFolder = dir.win(QStringLiteral("works")) + u'\\';
        capture.pupilFolder = dir.win(QStringLiteral("works")) + u'\\';
        // Reads openFolder at the moment of the call, so a test can change the answer between two
        // drags.
        capture.openDialogFolder = [this] { return openFolder; };
        // The fixed time makes the proposed name predictable: 2027-01-15_10-30-05.jpg.
        capture.clock = [] { return QDateTime(QDate(2027, 1, 15), QTime(10, 30, 5)); };
        capture.begin(grab);
        // What the delayed capture put there.
        test.clipboard.putImage(grab);
    }
    // A drag with the left button, released at `to`.
    void drag(QPoint from, QPoint to) {
        // The second argument is true for the right button, which closes instead of starting a
        // band.
        capture.Image1MouseDown(from, false);
        capture.Image1MouseMove(to);
        // A failed ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(capture.Image1MouseUp(nullptr));
    }
    // The file's kind as its content says, whatever its name.
    static QByteArray kindOf(const QByteArray& bytes) {
        // The format is found from the first bytes, so a BMP stored under a .jpg name is still
        // seen as "bmp". Bytes of no known format give an empty array.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader::imageFormat(&buffer);
    }

    TestPlatform test;
    TempDir dir;
    QString openFolder;
    const QImage grab = patternScreen(320, 240);
    RegionCapture capture{test.files, test.clipboard, test.dialogs, test.feedback};
};

// Each row is one dialog answer. A typed extension decides the format, and a name without one
// takes it from the filter: "e" with filter 1 becomes e.jpg, "f" with filter 2 becomes f.bmp, and
// "g" with filter 3 falls back to g.jpg. The next dialog starts in the open-work dialog's folder
// if there is one, otherwise in the folder of the confirmed name. That holds even for the refused
// h.gif, while a cancel leaves the start folder alone.
TEST_F(RegionCaptureTest, SavesTheRegionByItsExtensionAndStartsTheNextDialogWhereTheRulesSay) {
    struct Case {
        const char* typed;      // the name the pupil confirms, in works/ ("" cancels)
        int filter;             // 1 JPEG, 2 BMP, 3 all files
        const char* openFolder; // the open-work dialog's folder, below the temp dir
        const char* written;    // the file that must exist afterwards ("" none)
        QByteArray kind;        // what it holds
        const char* nextFolder; // where the next dialog starts
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a.JPG", 1, "", "a.JPG", "jpeg", "works", false},
        {"b.jpeg", 3, "", "b.jpeg", "jpeg", "works", false},
        {"c.bmp", 2, "other", "c.bmp", "bmp", "other", false},
        {"d.png", 3, "", "d.png", "png", "works", false},
        {"e", 1, "", "e.jpg", "jpeg", "works", false},
        {"f", 2, "", "f.bmp", "bmp", "works", false},
        {"g", 3, "other", "g.jpg", "jpeg", "other", false},
        {"h.gif", 3, "", "", "", "works", true},
        {"", 1, "other", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        RegionCapture& r = capture;
        // Set again each round, because a confirmed name moves it. The drive differs from the
        // temporary folder, so an unmoved folder is easy to tell from a moved one.
        r.saveFolder = QStringLiteral("Z:\\start\\");
        r.begin(grab);
        // The full grab goes back first, otherwise the region left by the round before would
        // already satisfy the clipboard check.
        test.clipboard.putImage(grab);
        test.dialogs.messages.clear();
        // The counter runs on through the rounds, so each one compares with its own start.
        const int sounds = test.feedback.informationSounds;
        openFolder = *c.openFolder ? dir.win(QString::fromUtf8(c.openFolder)) + u'\\' : QString();
        // An empty answer stands for a cancelled dialog.
        test.dialogs.saveAs =
            *c.typed ? dir.win(QStringLiteral("works/") + QString::fromUtf8(c.typed)) : QString();
        test.dialogs.saveFilterIndex = c.filter;
        // The release point lies outside the region: 300 - 100 and 200 - 100 give 200 x 100
        // pixels.
        drag(QPoint(100, 100), QPoint(300, 200));

        // The requests pile up over the rounds; the last one belongs to this drag.
        const SaveRequest& asked = test.dialogs.saveRequests.back();
        EXPECT_EQ(asked.folder, QStringLiteral("Z:\\start\\"));
        EXPECT_EQ(asked.title, QStringLiteral("名前を付けて保存"));
        EXPECT_EQ(asked.filter, QStringLiteral("JPEG|*.jpg;*.jpeg|BMP|*.bmp|全て(*.*)|*.*"));
        EXPECT_EQ(asked.defaultSuffix, QStringLiteral("jpg"));
        EXPECT_EQ(asked.fileName, QStringLiteral("2027-01-15_10-30-05.jpg"));
        EXPECT_EQ(asked.root, dir.win(QStringLiteral("works")) + u'\\');
        // Both sides are brought to RGB32, since images of different formats do not compare equal.
        EXPECT_EQ(asked.preview.convertToFormat(QImage::Format_RGB32),
                  grab.copy(100, 100, 200, 100));
        EXPECT_EQ(asked.filterIndex, 1);
        EXPECT_EQ(test.feedback.informationSounds, sounds + 1);

        const QImage region = grab.copy(100, 100, 200, 100);
        EXPECT_EQ(test.clipboard.last.convertToFormat(QImage::Format_RGB32), region)
            << "the region replaces the full grab, also when nothing is saved";
        if (*c.written) {
            const QByteArray bytes = dir.read(QStringLiteral("works/") + c.written);
            EXPECT_EQ(kindOf(bytes), c.kind);
            QImage saved;
            ASSERT_TRUE(saved.loadFromData(bytes));
            EXPECT_EQ(saved.size(), QSize(200, 100));
            // JPEG changes pixel values, so for it the size has to do; BMP and PNG must give back
            // the region exactly.
            if (c.kind != "jpeg") {
                EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), region);
            }
        }
        // The listing also catches a file written under an unexpected name, and for a refusal or a
        // cancel it must be empty.
        EXPECT_EQ(testing::listTree(dir.host(QStringLiteral("works"))),
                  *c.written ? QStringList{QString::fromUtf8(c.written)} : QStringList());
        EXPECT_EQ(test.dialogs.messages,
                  c.refused ? QStringList{QStringLiteral(
                                  "この形式では保存できません。.jpg .jpeg .bmp .png "
                                  "のどれかで保存してください。")}
                            : QStringList());
        EXPECT_EQ(r.saveFolder, *c.nextFolder ? dir.win(QString::fromUtf8(c.nextFolder)) + u'\\'
                                              : QStringLiteral("Z:\\start\\"));
        // A refused format is told as a message; errors are kept for writes that failed.
        EXPECT_TRUE(test.dialogs.errors.isEmpty());
        // Clears the folder, so the next round's listing holds its own file alone.
        for (const QString& name : testing::listTree(dir.host(QStringLiteral("works"))))
            QFile::remove(dir.host(QStringLiteral("works/") + name));
    }
}

// Each round occupies the name just proposed, so the next drag has to find a free one: first the
// plain time, then _2, then _3. The clock stands still, so only the files on disk can cause the
// change. The lookup happens in other/, where the dialog starts, and not in the pupil's folder.
TEST_F(RegionCaptureTest, TheProposedNameIsTheTimeAndNeverAnExistingFile) {
    capture.saveFolder = dir.win(QStringLiteral("other")) + u'\\';
    const QStringList names = {QStringLiteral("2027-01-15_10-30-05.jpg"),
                               QStringLiteral("2027-01-15_10-30-05_2.jpg"),
                               QStringLiteral("2027-01-15_10-30-05_3.jpg")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        drag(QPoint(10, 10), QPoint(40, 30));
        EXPECT_EQ(test.dialogs.saveRequests.back().fileName, name);
        // The pupil's folder stays the root wherever the dialog starts.
        EXPECT_EQ(test.dialogs.saveRequests.back().root, dir.win(QStringLiteral("works")) + u'\\');
        dir.write(QStringLiteral("other/") + name, "taken");
    }
}

// Windows ignores case and drops dots and spaces at the end of a name, so "Shot.jpg", "shot.jpg."
// and "shot.JPG " all mean SHOT.JPG. "shot" gets there as well, once filter 1 has added its
// extension; with filter 2 it becomes shot.bmp, a new file. Only a name that meets the old file
// may raise the question.
TEST_F(RegionCaptureTest, AFileIsReplacedOnlyAfterAYesAndUnderTheNameItHasOnDisk) {
    const QByteArray old = QByteArrayLiteral("the pupil's own picture");
    struct Case {
        const char* typed;   // in works/, beside SHOT.JPG
        int filter;          // 1 JPEG, 2 BMP, 3 all files
        const char* written; // the new file ("" when SHOT.JPG is the one asked about)
    };
    const std::vector<Case> cases = {
        {"SHOT.JPG", 1, ""},           {"shot", 1, ""},           {"Shot.jpg", 3, ""},
        {"shot.jpg.", 1, ""},          {"shot.JPG ", 1, ""},      {"shot", 2, "shot.bmp"},
        {"shot.jpeg", 1, "shot.jpeg"}, {"shots", 1, "shots.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts from SHOT.JPG alone, without the file that an earlier round may have added.
        for (const QString& name : testing::listTree(dir.host(QStringLiteral("works"))))
            QFile::remove(dir.host(QStringLiteral("works/") + name));
        dir.write(QStringLiteral("works/SHOT.JPG"), old);
        test.dialogs.questions.clear();
        test.dialogs.saveRequests.clear();
        test.dialogs.saveAs = dir.win(QStringLiteral("works/") + QString::fromUtf8(c.typed));
        test.dialogs.saveFilterIndex = c.filter;
        capture.begin(grab);
        drag(QPoint(100, 100), QPoint(300, 200));

        // One request means that a yes goes straight to the write and does not bring the dialog
        // back.
        EXPECT_EQ(test.dialogs.saveRequests.size(), 1u);
        EXPECT_TRUE(test.dialogs.errors.isEmpty()) << test.dialogs.errors.join(u'\n').toStdString();
        if (*c.written) {
            EXPECT_TRUE(test.dialogs.questions.isEmpty());
            EXPECT_EQ(dir.read(QStringLiteral("works/SHOT.JPG")), old);
            EXPECT_EQ(testing::listTree(dir.host(QStringLiteral("works"))),
                      (QStringList{QStringLiteral("SHOT.JPG"), QString::fromUtf8(c.written)}));
        } else {
            // The question gives the name as it stands on disk, whichever spelling was typed.
            EXPECT_EQ(
                test.dialogs.questions,
                QStringList{QStringLiteral("「SHOT.JPG」はもうあります。\r上書きしますか？")});
            // The old bytes are no picture at all, so finding a JPEG here proves the replacement.
            EXPECT_EQ(kindOf(dir.read(QStringLiteral("works/SHOT.JPG"))), "jpeg");
            EXPECT_EQ(testing::listTree(dir.host(QStringLiteral("works"))),
                      QStringList{QStringLiteral("SHOT.JPG")})
                << "no second file beside the one replaced";
            EXPECT_EQ(capture.saveFolder, dir.win(QStringLiteral("works")) + u'\\');
        }
    }
}

// A no leads back to the save dialog, and the round of dialog and question goes on until a name
// can be written or the dialog is cancelled. "shot" with filter 2 means shot.bmp, which meets
// SHOT.BMP on disk.
TEST_F(RegionCaptureTest, ANoLeavesTheFileAndBringsTheDialogBackWithTheTypedName) {
    const QByteArray old = QByteArrayLiteral("BM the pupil's own picture");
    dir.write(QStringLiteral("works/SHOT.BMP"), old);
    test.dialogs.saveFilterIndex = 2;
    const QString typed = dir.win(QStringLiteral("works/shot"));
    capture.saveFolder = QStringLiteral("Z:\\start\\");

    // No, then cancelled: nothing is written and the next dialog starts where this one did.
    test.dialogs.saveAs = typed;
    // Changes the dialog's next answer while the question is open. With the old answer left in
    // place, the second dialog would hand back the same name and the question would come again.
    test.dialogs.onQuestion = [&](const QString&) {
        test.dialogs.saveAs.clear();
        return false;
    };
    drag(QPoint(10, 10), QPoint(50, 40));
    // An ASSERT, because the lines below read the second request. `again` refers into this list
    // and must not be used after the clear() further down.
    ASSERT_EQ(test.dialogs.saveRequests.size(), 2u);
    const SaveRequest& again = test.dialogs.saveRequests.back();
    // The second dialog opens where the typed name pointed, with the name as typed and the chosen
    // filter, instead of the first dialog's start folder and proposed time.
    EXPECT_EQ(again.folder, dir.win(QStringLiteral("works")) + u'\\');
    EXPECT_EQ(again.fileName, QStringLiteral("shot"));
    EXPECT_EQ(again.filterIndex, 2);
    EXPECT_EQ(again.title, QStringLiteral("名前を付けて保存"));
    EXPECT_EQ(test.dialogs.questions.size(), 1);
    EXPECT_EQ(dir.read(QStringLiteral("works/SHOT.BMP")), old);
    EXPECT_EQ(testing::listTree(dir.host(QStringLiteral("works"))),
              QStringList{QStringLiteral("SHOT.BMP")});
    // Coming back in works/ was for that dialog only; without a confirmed save the lasting start
    // folder does not move.
    EXPECT_EQ(capture.saveFolder, QStringLiteral("Z:\\start\\"));

    // No, then another name: that one is written.
    test.dialogs.saveRequests.clear();
    test.dialogs.saveAs = typed;
    test.dialogs.onQuestion = [&](const QString&) {
        test.dialogs.saveAs = dir.win(QStringLiteral("works/shot2"));
        return false;
    };
    capture.begin(grab);
    drag(QPoint(10, 10), QPoint(50, 40));
    EXPECT_EQ(test.dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(dir.read(QStringLiteral("works/SHOT.BMP")), old);
    // The filter is still 2, so the name without an extension becomes a BMP.
    EXPECT_EQ(kindOf(dir.read(QStringLiteral("works/shot2.bmp"))), "bmp");
    EXPECT_EQ(capture.saveFolder, dir.win(QStringLiteral("works")) + u'\\');
}

// The overwrite question shows a name's hidden characters written out: "x<U+202E>gnp.jpg"
// would read as "xjpg.png".
TEST_F(RegionCaptureTest, TheOverwriteQuestionShowsHiddenCharacters) {
    // The character is put in by its code point, because written directly it would turn round the
    // text of this very line in an editor.
    const QString name = QStringLiteral("x") + QChar(0x202E) + QStringLiteral("gnp.jpg");
    dir.write(QStringLiteral("works/") + name, "old");
    test.dialogs.saveAs = dir.win(QStringLiteral("works/") + name);
    test.dialogs.onQuestion = [&](const QString&) {
        test.dialogs.saveAs.clear(); // then cancelled
        return false;
    };
    drag(QPoint(10, 10), QPoint(50, 40));
    ASSERT_FALSE(test.dialogs.questions.isEmpty());
    EXPECT_EQ(test.dialogs.questions.first(),
              QStringLiteral("「x<U+202E>gnp.jpg」はもうあります。\r上書きしますか？"));
}

TEST_F(RegionCaptureTest, JpegIsWrittenAtQualityOneHundredAndBmpWithTwentyFourBitsAPixel) {
    test.dialogs.saveAs = dir.win(QStringLiteral("works/q.jpg"));
    drag(QPoint(10, 20), QPoint(74, 84));
    // The largest step of a quality-100 luminance table is 1.
    const QByteArray jpeg = dir.read(QStringLiteral("works/q.jpg"));
    // FF DB starts a quantisation table. Two bytes of marker, two of length and one with precision
    // and table number come before the 64 steps, hence the offset of 5.
    const qsizetype table = jpeg.indexOf(QByteArray::fromHex("ffdb"));
    ASSERT_GE(table, 0);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(jpeg[table + 5 + i], 1) << "step " << i;

    capture.begin(grab);
    test.dialogs.saveAs = dir.win(QStringLiteral("works/q.BMP"));
    // A region of 3 x 2 pixels is enough, as only the header is looked at.
    drag(QPoint(10, 20), QPoint(13, 22));
    const QByteArray bmp = dir.read(QStringLiteral("works/q.BMP"));
    ASSERT_GT(bmp.size(), 30);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // The bits per pixel stand at offset 28: 14 bytes of file header, then 14 into the info
    // header. The low byte alone holds 24.
    EXPECT_EQ(int(bmp[28]), 24) << "bits a pixel";
}

// The three end points give no extent at all, no width and no height. The release still returns
// true, which drag() asserts, so the capture ends although nothing was cut.
TEST_F(RegionCaptureTest, AZeroSizeRegionLeavesTheFullGrabAndAsksNothing) {
    test.dialogs.saveAs = dir.win(QStringLiteral("works/z.jpg"));
    for (const QPoint to : {QPoint(50, 50), QPoint(50, 90), QPoint(90, 50)}) {
        capture.begin(grab);
        drag(QPoint(50, 50), to);
    }
    EXPECT_TRUE(test.dialogs.saveRequests.empty());
    EXPECT_EQ(test.feedback.informationSounds, 0);
    EXPECT_EQ(test.clipboard.last, grab);
    EXPECT_FALSE(dir.exists(QStringLiteral("works/z.jpg")));
}

TEST_F(RegionCaptureTest, AFailedWriteIsReportedWithTheFileName) {
    // The folder missing/ is never made, so the file cannot be created.
    const QString F = dir.win(QStringLiteral("missing/x.png"));
    test.dialogs.saveAs = F;
    drag(QPoint(1, 1), QPoint(30, 30));
    EXPECT_EQ(test.dialogs.errors, QStringList{QStringLiteral("保存できませんでした：") + F});
    // The clipboard is filled before the write is tried, so the region survives the failure: 30 -
    // 1 = 29 each way.
    EXPECT_EQ(test.clipboard.last.size(), QSize(29, 29));
}

TEST_F(RegionCaptureTest, TheRubberBandIsGoneFromThePictureBeforeTheDialogAndAfterIt) {
    QImage seenByTheDialog;
    // Takes a copy of the picture at the moment before saving, which the checks after the release
    // could not see any more.
    capture.beforeSave = [&] { seenByTheDialog = capture.Image1; };
    capture.Image1MouseDown(QPoint(40, 40), false);
    capture.Image1MouseMove(QPoint(90, 60));
    EXPECT_NE(capture.Image1, grab) << "the band is drawn while dragging";
    EXPECT_EQ(capture.R, QRect(40, 40, 50, 20));
    capture.Image1MouseMove(QPoint(20, 80));
    // Dragging to the left of the start swaps the edges: x runs from 20 to 40 and y from 40 to 80,
    // so the size stays positive.
    EXPECT_EQ(capture.R, QRect(20, 40, 20, 40));
    ASSERT_TRUE(capture.Image1MouseUp(nullptr));
    EXPECT_EQ(seenByTheDialog, grab);
    EXPECT_EQ(capture.Image1, grab);
    EXPECT_EQ(capture.R, QRect());
    EXPECT_FALSE(capture.FDrag);
}

// A true from the press tells the caller to close. A release without a band under way returns
// false and opens no dialog.
TEST_F(RegionCaptureTest, TheRightButtonClosesWithoutABandAndAStrayReleaseDoesNothing) {
    EXPECT_TRUE(capture.Image1MouseDown(QPoint(40, 40), true));
    EXPECT_FALSE(capture.FDrag);
    EXPECT_FALSE(capture.Image1MouseUp(nullptr));
    EXPECT_TRUE(test.dialogs.saveRequests.empty());

    // A band cut short by the right button leaves nothing behind for the next showing.
    capture.Image1MouseDown(QPoint(10, 10), false);
    capture.Image1MouseMove(QPoint(60, 60));
    EXPECT_TRUE(capture.Image1MouseDown(QPoint(60, 60), true));
    capture.begin(grab);
    capture.Image1MouseDown(QPoint(5, 5), false);
    capture.Image1MouseMove(QPoint(5, 5));
    // Press and move at one point draw no band, so any difference would be a remnant of the one
    // cut short.
    EXPECT_EQ(capture.Image1, grab);
}

// On a save folder filled to its last block, neither a new picture nor one saved over an old
// one after the yes is written: one sentence says why, and the old picture stays whole.
TEST_F(RegionCaptureTest, AFullDiskKeepsTheOldPictureAndSaysSo) {
    // A file system of 64 KiB is mounted over works/, so the folder is empty until the old picture
    // is written. That has to come before fill(), which takes the remaining room.
    testing::SmallDisk disk(dir.host(QStringLiteral("works")), 64 << 10);
    ASSERT_TRUE(disk.mounted()) << "tmpfs could not be mounted";
    const QByteArray old = QByteArrayLiteral("the pupil's own picture");
    dir.write(QStringLiteral("works/SHOT.JPG"), old);
    disk.fill(QStringLiteral("filler"));
    for (const char* typed : {"SHOT.JPG", "new.jpg", "new.bmp"}) {
        SCOPED_TRACE(typed);
        test.dialogs.errors.clear();
        test.dialogs.saveAs = dir.win(QStringLiteral("works/") + QLatin1String(typed));
        // With all files chosen, the typed extension alone picks the format.
        test.dialogs.saveFilterIndex = 3;
        capture.begin(grab);
        drag(QPoint(10, 10), QPoint(300, 200));
        EXPECT_EQ(test.dialogs.errors, QStringList{RegionCapture::kFullDisk});
    }
    EXPECT_EQ(dir.read(QStringLiteral("works/SHOT.JPG")), old);
    EXPECT_EQ(testing::listTree(dir.host(QStringLiteral("works"))),
              (QStringList{QStringLiteral("SHOT.JPG"), QStringLiteral("filler")}));
}

// The real files, but a folder on a share whose server stopped answering: each question about
// it goes unanswered.
class SilentFolders : public PosixFiles {
public:
    using PosixFiles::PosixFiles;
    QString silent;
    mutable QStringList asked;
    // Folders below `silent` give no answer and the rest are asked for real. An unset prefix would
    // match each path, so a test sets it before the first drag.
    bool answersWithin(const QString& folder, int waitMs) const override {
        return !folder.startsWith(silent) && PosixFiles::answersWithin(folder, waitMs);
    }
};

TEST_F(RegionCaptureTest, AFolderThatDoesNotAnswerIsSaidSoAndTheRegionStaysOnTheClipboard) {
    SilentFolders files{PathMapper()};
    // A capture of its own, since the fixture's one was built over the ordinary files.
    RegionCapture region{files, test.clipboard, test.dialogs, test.feedback};
    region.clock = capture.clock;
    region.pupilFolder = capture.pupilFolder;
    struct Case {
        const char* name;
        QString silent;      // the folder that gives no answer
        QString chosen;      // what the pupil picks in the dialog
        std::size_t dialogs; // how many save dialogs were shown
        bool saved;
    };
    const QString works = dir.win(QStringLiteral("works")) + u'\\';
    const QString other = dir.win(QStringLiteral("other")) + u'\\';
    // The folder is asked twice: the start folder before the dialog opens, and the chosen one
    // before the write. A silent start folder therefore means no dialog, while a silent choice
    // means one dialog and no file. The three file names differ, so a file from one case cannot
    // pass for another's.
    const Case cases[] = {
        {"both answer", QStringLiteral("Q:\\nowhere\\"), other + QStringLiteral("a.jpg"), 1, true},
        {"the save folder is silent", works, other + QStringLiteral("b.jpg"), 0, false},
        {"the chosen folder is silent", other, other + QStringLiteral("c.jpg"), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.silent = c.silent;
        region.saveFolder = works;
        test.dialogs.messages.clear();
        test.dialogs.saveAs = c.chosen;
        // The requests are not cleared between the cases, so the number for this one is a
        // difference.
        const std::size_t before = test.dialogs.saveRequests.size();
        region.begin(grab);
        region.Image1MouseDown(QPoint(5, 5), false);
        region.Image1MouseMove(QPoint(45, 35));
        ASSERT_TRUE(region.Image1MouseUp(nullptr));
        // 45 - 5 by 35 - 5. The region reaches the clipboard whether or not a folder answers.
        EXPECT_EQ(test.clipboard.last.size(), QSize(40, 30));
        EXPECT_EQ(test.dialogs.saveRequests.size() - before, c.dialogs);
        EXPECT_EQ(QFileInfo::exists(files.hostPath(c.chosen)), c.saved);
        EXPECT_EQ(test.dialogs.messages,
                  c.saved ? QStringList() : QStringList{RegionCapture::kSilentFolder});
    }
}

} // namespace
} // namespace zepa
