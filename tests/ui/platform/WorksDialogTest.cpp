/*
 * Drives the dialog in which pupils open and save their works, over a temporary class folder with
 * links that lead inside and outside the pupil's own part. The tests reach the controls by object
 * name, work them by clicks and keys or through the dialog's own calls, and compare the listed
 * names, the current folder and the chosen paths. Together they pin one rule: what the pupil sees,
 * enters or saves stays within the folder the dialog was opened on. Thumbnails are waited for with
 * the event loop running.
 */
#include "platform/posix/WorksDialog.h"
#include "fakes/ClaimedSizePictures.h"
#include "fakes/TempDir.h"
#include "fakes/Widgets.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace zepa {
namespace {

using testing::child;
using testing::TempDir;

// Labels and patterns alternate, three pairs in all. The tests that pass 3 to the dialog start on
// the last pair, which lets everything through, so that number counts from one, while the combo
// box index counts from zero.
const QString kFilter = QStringLiteral("LOGOの作品|*.vnx|ZEPA|*.vna|すべて|*.*");
// One pattern may hold several endings, parted by semicolons.
const QString kPictureFilter = QStringLiteral("JPEG|*.jpg;*.jpeg|BMP|*.bmp|全て(*.*)|*.*");

// Keeps serving events between the checks, so that work delivered through the event loop can
// arrive. The condition is tried before the deadline is looked at, so it runs at least once even
// with no time left.
bool waitUntil(const std::function<bool()>& condition, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One plain colour lets a single pixel of a thumbnail tell which picture it came from.
QImage filled(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A class's save folders: the pupil's own, with pictures, works and a folder, beside a
// classmate's; links in the pupil's folder lead into it and out of it.
class WorksDialogTest : public ::testing::Test {
protected:
    // Ten entries end up in the pupil's folder, eight of which may be listed; the two links into
    // the classmate's folder must not show.
    WorksDialogTest() {
        dir.mkdir(QStringLiteral("class/pupil/絵"));
        dir.mkdir(QStringLiteral("class/classmate"));
        dir.write(QStringLiteral("class/classmate/その子の作品.vnx"), "classmate's");
        dir.write(QStringLiteral("class/pupil/さくひん.vnx"), "mine");
        dir.write(QStringLiteral("class/pupil/メモ.txt"), "note");
        dir.write(QStringLiteral("class/pupil/絵/なか.vnx"), "inside");
        // Three formats and three shapes: one wider than high, one smaller than the 128 x 96
        // thumbnail box and one much larger.
        filled({300, 200}, Qt::red).save(pupil(QStringLiteral("あか.bmp")));
        filled({64, 64}, Qt::green).save(pupil(QStringLiteral("みどり.jpg")));
        filled({1000, 1000}, Qt::blue).save(pupil(QStringLiteral("あお.png")));
        // A name that lies: a few bytes that claim a picture of gigabytes.
        dir.write(QStringLiteral("class/pupil/おおきい.jpg"),
                  testing::jpegClaiming({60000, 60000}, true));
        // The first link leads to a folder outside, the second to a file outside. The third stays
        // within the pupil's folder and so must keep working: links as such are not refused, only
        // where they lead.
        QFile::link(dir.host(QStringLiteral("class/classmate")), pupil(QStringLiteral("となり")));
        QFile::link(dir.host(QStringLiteral("class/classmate/その子の作品.vnx")),
                    pupil(QStringLiteral("ぬすむ.vnx")));
        QFile::link(pupil(QStringLiteral("絵")), pupil(QStringLiteral("絵へ")));
    }
    // Without a name it gives the folder itself, with no trailing slash.
    QString pupil(const QString& name = {}) const {
        return dir.host(QStringLiteral("class/pupil") + (name.isEmpty() ? QString() : u'/' + name));
    }
    // Reads the names in the order shown, so comparing them checks the sorting too.
    static QStringList names(const WorksDialog& dialog) {
        const auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
        QStringList names;
        for (int i = 0; i < items.count(); ++i)
            names << items.item(i)->text();
        return names;
    }
    // Null means that the name is not listed, which is what the tests of outside links expect.
    static QListWidgetItem* item(const WorksDialog& dialog, const QString& name) {
        const auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
        const QList<QListWidgetItem*> found = items.findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.constFirst();
    }
    TempDir dir;
};

// Covers the listing, its order, the thumbnails and the filter in one dialog that starts with all
// files shown.
TEST_F(WorksDialogTest, ListsTheFolderWithAThumbnailForEveryPicture) {
    WorksDialog dialog(WorksDialog::Mode::Open, QStringLiteral("VUNOの作品"), kFilter, pupil(),
                       pupil(), 3);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("VUNOの作品"));
    // Folders first, then the files; nothing whose real place is outside.
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("絵"), QStringLiteral("絵へ"), QStringLiteral("あお.png"),
                           QStringLiteral("あか.bmp"), QStringLiteral("おおきい.jpg"),
                           QStringLiteral("さくひん.vnx"), QStringLiteral("みどり.jpg"),
                           QStringLiteral("メモ.txt")}));
    const struct {
        const char* name;
        QColor colour;
    } pictures[] = {{"あか.bmp", Qt::red}, {"みどり.jpg", Qt::green}, {"あお.png", Qt::blue}};
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        QListWidgetItem* entry = item(dialog, QString::fromUtf8(p.name));
        ASSERT_NE(entry, nullptr);
        // Asks for the icon anew at each call, since the thumbnail may come after the name is
        // listed. The three channel differences together must stay below 40, which leaves room for
        // JPEG loss: (250, 4, 3) against pure red differs by 5 + 4 + 3 = 12. The centre is sampled
        // because a square picture need not fill the sides of the box.
        const auto centre = [&] {
            const QImage icon = entry->icon().pixmap(QSize(128, 96)).toImage();
            const QColor c = icon.pixelColor(icon.width() / 2, icon.height() / 2);
            return std::abs(c.red() - p.colour.red()) + std::abs(c.green() - p.colour.green()) +
                       std::abs(c.blue() - p.colour.blue()) <
                   40;
        };
        EXPECT_TRUE(waitUntil(centre)) << "no thumbnail";
    }
    // The large items a child reads: text of 20 pixels, thumbnails of 128 x 96.
    const auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
    EXPECT_GE(items.font().pixelSize(), 20);
    EXPECT_EQ(items.iconSize(), QSize(128, 96));

    // The first filter shows works and folders only.
    child<QComboBox>(dialog, QStringLiteral("filter")).setCurrentIndex(0);
    // Folders are not subject to the filter, and neither is a link to a folder: without them a
    // work further down could not be reached.
    EXPECT_EQ(names(dialog), (QStringList{QStringLiteral("絵"), QStringLiteral("絵へ"),
                                          QStringLiteral("さくひん.vnx")}));
}

// The limit has to lie between a real photo and a false claim: 5000 x 4000 is 20 million pixels
// and gets a thumbnail, while 60000 x 60000 claims 3.6 billion and 30000 x 30000 claims 900
// million, and both get a null image.
TEST_F(WorksDialogTest, APictureTooLargeToReadSafelyGetsNoThumbnailAndAPhotoDoes) {
    const QString photo = pupil(QStringLiteral("しゃしん.jpg"));
    filled({5000, 4000}, Qt::yellow).save(photo);
    const QImage small = WorksDialog::thumbnail(photo, {128, 96});
    EXPECT_FALSE(small.isNull());
    // Upper bounds, not exact sizes: a 5:4 photo cannot fill a 4:3 box without being stretched.
    EXPECT_LE(small.width(), 128);
    EXPECT_LE(small.height(), 96);
    EXPECT_TRUE(WorksDialog::thumbnail(pupil(QStringLiteral("おおきい.jpg")), {128, 96}).isNull());
    const QString bmp = pupil(QStringLiteral("おおきい.bmp"));
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing::bmpClaiming({30000, 30000}));
    // Closing writes out what QFile still buffers, so that thumbnail() finds the claimed header on
    // disk.
    file.close();
    EXPECT_TRUE(WorksDialog::thumbnail(bmp, {128, 96}).isNull());
    // A file that is no picture gives the same null image as one that is too large.
    EXPECT_TRUE(WorksDialog::thumbnail(pupil(QStringLiteral("メモ.txt")), {128, 96}).isNull());
}

// Tries each way up or out in turn: the button, goUp(), enter() with paths, the keyboard and the
// starting folder. Moves within the folder are tried as well, so that a dialog which refuses
// everything would not pass.
TEST_F(WorksDialogTest, NothingLeadsAboveTheFolderItWasOpenedOn) {
    WorksDialog dialog(WorksDialog::Mode::Open, QStringLiteral("VUNOの作品"), kFilter, pupil(),
                       pupil(), 3);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& up = child<QPushButton>(dialog, QStringLiteral("up"));
    auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
    EXPECT_FALSE(up.isEnabled());
    // At the top goUp() reports false, in step with the disabled button.
    EXPECT_FALSE(dialog.goUp());
    // The harmless twin: a folder below, and a link to it, lead down and back.
    const QPoint folderAt = items.visualItemRect(item(dialog, QStringLiteral("絵"))).center();
    // The viewport is the part of a list widget that receives mouse events, so the clicks go
    // there. The point was taken beforehand, as the list changes once the folder is entered.
    QTest::mouseClick(items.viewport(), Qt::LeftButton, {}, folderAt);
    QTest::mouseDClick(items.viewport(), Qt::LeftButton, {}, folderAt);
    // The dialog reports real paths with links resolved, so the expected side has to be made
    // canonical too; the temporary folder may itself lie behind a link.
    EXPECT_EQ(dialog.folder(), QFileInfo(pupil(QStringLiteral("絵"))).canonicalFilePath());
    EXPECT_EQ(names(dialog), QStringList{QStringLiteral("なか.vnx")});
    EXPECT_TRUE(up.isEnabled());
    up.click();
    EXPECT_EQ(dialog.folder(), QFileInfo(pupil()).canonicalFilePath());
    EXPECT_FALSE(up.isEnabled());
    // The link's target lies inside, so it is entered like a folder, and one step up must lead
    // back; the loop below checks that it did.
    EXPECT_TRUE(dialog.enter(pupil(QStringLiteral("絵へ"))));
    EXPECT_TRUE(dialog.goUp());

    // A link out, a climb and the classmate's folder by name are all refused.
    for (const QString& outside :
         {pupil(QStringLiteral("となり")), pupil(QStringLiteral("..")),
          pupil(QStringLiteral("絵/../../classmate")), dir.host(QStringLiteral("class")),
          dir.host(QStringLiteral("class/classmate")), QStringLiteral("/")}) {
        // Comparing the paths as text would not be enough: the third one begins with the pupil's
        // own folder and still ends at the classmate's. After a refusal the dialog has to stay
        // where it was.
        SCOPED_TRACE(outside.toStdString());
        EXPECT_FALSE(dialog.enter(outside));
        EXPECT_EQ(dialog.folder(), QFileInfo(pupil()).canonicalFilePath());
    }
    EXPECT_EQ(item(dialog, QStringLiteral("となり")), nullptr);
    EXPECT_EQ(item(dialog, QStringLiteral("ぬすむ.vnx")), nullptr);
    // The keys that climb in other file dialogs, and typing a path: the list only searches.
    items.setFocus();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Backspace, Qt::NoModifier}, std::pair{Qt::Key_Up, Qt::AltModifier}}) {
        // Checked after each key, so that a climb by one cannot be hidden by the next.
        QTest::keyClick(&items, key, modifiers);
        EXPECT_EQ(dialog.folder(), QFileInfo(pupil()).canonicalFilePath());
    }
    QTest::keyClicks(&items, QStringLiteral("../classmate"));
    QTest::keyClick(&items, Qt::Key_Return);
    // The typed letters may select an entry and Return may then enter a folder below, so only the
    // beginning of the path is compared.
    EXPECT_TRUE(dialog.folder().startsWith(QFileInfo(pupil()).canonicalFilePath()))
        << dialog.folder().toStdString();

    // Started outside, it opens on its folder.
    WorksDialog elsewhere(WorksDialog::Mode::Open, QStringLiteral("VUNOの作品"), kFilter, pupil(),
                          dir.host(QStringLiteral("class/classmate")), 3);
    // The starting folder, given after the one the dialog is bound to, lies outside it; the dialog
    // falls back to the bound folder and does not widen its reach.
    EXPECT_EQ(elsewhere.folder(), QFileInfo(pupil()).canonicalFilePath());
}

// Works through the usual keys and menu requests on a work and on a folder, then checks on disk
// that both are still there.
TEST_F(WorksDialogTest, ItOffersNoDeleteNoRenameAndNoMenu) {
    WorksDialog dialog(WorksDialog::Mode::Open, QStringLiteral("VUNOの作品"), kFilter, pupil(),
                       pupil(), 3);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
    QListWidgetItem* work = item(dialog, QStringLiteral("さくひん.vnx"));
    QListWidgetItem* folder = item(dialog, QStringLiteral("絵"));
    for (QListWidgetItem* entry : {work, folder}) {
        items.setCurrentItem(entry);
        items.setFocus();
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Delete, Qt::NoModifier},
                                             std::pair{Qt::Key_Delete, Qt::ShiftModifier},
                                             std::pair{Qt::Key_F2, Qt::NoModifier}}) {
            QTest::keyClick(&items, key, modifiers);
            // No editor for a new name opened over the item.
            for (const QLineEdit* editor : items.findChildren<QLineEdit*>())
                EXPECT_FALSE(editor->isVisible());
        }
        const QPoint at = items.visualItemRect(entry).center();
        QTest::mouseClick(items.viewport(), Qt::RightButton, {}, at);
        // Menu requests are sent by hand, once as from the mouse to the viewport and once as from
        // the keyboard to the list, so the check does not depend on the right click producing one.
        QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, at,
                                    items.viewport()->mapToGlobal(at));
        QApplication::sendEvent(items.viewport(), &menuAsked);
        QContextMenuEvent keyAsked(QContextMenuEvent::Keyboard, at, items.mapToGlobal(at));
        QApplication::sendEvent(&items, &keyAsked);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<QMenu*>(window) && window->isVisible());
    }
    EXPECT_TRUE(QFile::exists(pupil(QStringLiteral("さくひん.vnx"))));
    EXPECT_TRUE(QFileInfo(pupil(QStringLiteral("絵"))).isDir());
    // Eight of the ten entries on disk, since the two links that lead out are left unlisted; none
    // went missing through the keys.
    EXPECT_EQ(names(dialog).size(), 8);
    // Its only buttons: up, open and cancel.
    QStringList buttons;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        buttons << button->text();
    // Sorted, because the order in which findChildren() returns the buttons is not what is being
    // tested.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("↑ うえへ"), QStringLiteral("ひらく"),
                                    QStringLiteral("やめる")}));
}

// The same button does two things: with a folder selected it enters it and the dialog stays open,
// with files selected it accepts and hands back their paths.
TEST_F(WorksDialogTest, OpenHandsBackTheChosenFilesAndAFolderIsEntered) {
    WorksDialog dialog(WorksDialog::Mode::Open, QStringLiteral("VUNOの作品"), kFilter, pupil(),
                       pupil(), 3);
    dialog.show();
    auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
    item(dialog, QStringLiteral("絵"))->setSelected(true);
    child<QPushButton>(dialog, QStringLiteral("ok")).click();
    EXPECT_FALSE(dialog.result() == QDialog::Accepted);
    EXPECT_EQ(dialog.folder(), QFileInfo(pupil(QStringLiteral("絵"))).canonicalFilePath());
    // Back to the folder that holds the two files picked next; the one just entered has only one
    // work.
    dialog.goUp();
    item(dialog, QStringLiteral("あか.bmp"))->setSelected(true);
    item(dialog, QStringLiteral("さくひん.vnx"))->setSelected(true);
    // Makes sure that opening allows more than one file at a time; with single selection the
    // second would have replaced the first.
    ASSERT_EQ(items.selectedItems().size(), 2);
    child<QPushButton>(dialog, QStringLiteral("ok")).click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(
        dialog.chosen(),
        (QStringList{QFileInfo(pupil()).canonicalFilePath() + QStringLiteral("/あか.bmp"),
                     QFileInfo(pupil()).canonicalFilePath() + QStringLiteral("/さくひん.vnx")}));
}

// Follows the name field through its changes, by the program, a click, a filter and typing, and
// then checks which names the save button takes.
TEST_F(WorksDialogTest, SaveProposesANameShowsThePictureAndRefusesANameThatLeadsElsewhere) {
    // No filter number is given here, and the listing below shows that the first one, JPEG,
    // applies.
    WorksDialog dialog(WorksDialog::Mode::Save, QStringLiteral("名前を付けて保存"), kPictureFilter,
                       pupil(), pupil());
    dialog.setPreview(filled({400, 300}, Qt::magenta));
    dialog.setFileName(QStringLiteral("2027-01-15_10-30-05.jpg"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto& name = child<QLineEdit>(dialog, QStringLiteral("name"));
    EXPECT_EQ(name.text(), QStringLiteral("2027-01-15_10-30-05.jpg"));
    // The list taking the keyboard leaves the proposal; a click on a picture takes its name.
    auto& items = child<QListWidget>(dialog, QStringLiteral("items"));
    items.setFocus();
    // End makes the last entry, みどり.jpg, the current one; moving by key must not replace the
    // proposed name, while the click on that same entry does.
    QTest::keyClick(&items, Qt::Key_End);
    EXPECT_EQ(name.text(), QStringLiteral("2027-01-15_10-30-05.jpg"));
    QTest::mouseClick(items.viewport(), Qt::LeftButton, {},
                      items.visualItemRect(item(dialog, QStringLiteral("みどり.jpg"))).center());
    EXPECT_EQ(name.text(), QStringLiteral("みどり.jpg"));
    // Puts the proposal back after the click, since the filter check below starts from it.
    dialog.setFileName(QStringLiteral("2027-01-15_10-30-05.jpg"));
    EXPECT_FALSE(child<QLabel>(dialog, QStringLiteral("preview")).pixmap().isNull());
    // Pictures and folders of the pupil's folder, with the first filter.
    EXPECT_EQ(names(dialog),
              (QStringList{QStringLiteral("絵"), QStringLiteral("絵へ"),
                           QStringLiteral("おおきい.jpg"), QStringLiteral("みどり.jpg")}));
    // The BMP filter turns the proposed name into a BMP.
    child<QComboBox>(dialog, QStringLiteral("filter")).setCurrentIndex(1);
    // Only the ending changes and the rest of the name stays. Switching back to JPEG afterwards
    // restores the first filter for the names typed below.
    EXPECT_EQ(name.text(), QStringLiteral("2027-01-15_10-30-05.bmp"));
    child<QComboBox>(dialog, QStringLiteral("filter")).setCurrentIndex(0);

    // A climb with a slash, one with a backslash, the bare parent, an absolute path, a drive
    // prefix and a name of blanks only.
    for (const QString& typed :
         {QStringLiteral("../classmate/x.jpg"), QStringLiteral("..\\x.jpg"), QStringLiteral(".."),
          QStringLiteral("/tmp/x.jpg"), QStringLiteral("C:x.jpg"), QStringLiteral("  ")}) {
        SCOPED_TRACE(typed.toStdString());
        name.setText(typed);
        child<QPushButton>(dialog, QStringLiteral("ok")).click();
        // A refused name leaves the dialog open with a message, so that the pupil can correct it.
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(child<QLabel>(dialog, QStringLiteral("problem")).text().isEmpty());
    }
    name.setText(QStringLiteral("わたしの絵.jpg"));
    // The same dialog, after six refusals, still takes a plain name, Japanese letters included.
    child<QPushButton>(dialog, QStringLiteral("ok")).click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // A folder that is gone takes no name at all, not even a plain one in the current folder.
    WorksDialog nowhere(WorksDialog::Mode::Save, QStringLiteral("名前を付けて保存"), kPictureFilter,
                        dir.host(QStringLiteral("gone")), QString());
    // An ordinary name, so the refusal can only come from the missing folder.
    nowhere.setFileName(QStringLiteral("a.jpg"));
    nowhere.show();
    child<QPushButton>(nowhere, QStringLiteral("ok")).click();
    EXPECT_NE(nowhere.result(), QDialog::Accepted);
    EXPECT_TRUE(nowhere.chosen().isEmpty());
    // The chosen path is the real folder with the typed name behind it; the refusals before have
    // left nothing in it.
    EXPECT_EQ(dialog.chosen(), QStringList{QFileInfo(pupil()).canonicalFilePath() +
                                           QStringLiteral("/わたしの絵.jpg")});
}

} // namespace
} // namespace zepa
