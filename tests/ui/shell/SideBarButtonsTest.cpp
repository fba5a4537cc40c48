/*
 * Exercises the main window's tool buttons against a temporary save folder and fake shell, dialogs
 * and sounds. A test sets the shared state or the address bar's text, clicks, and then reads the
 * result from the files, the fakes and the buttons' own visibility and tooltips. Work that
 * finishes after the click is waited for.
 */
#include "MainWindowFixture.h"
#include "fakes/TextMatchers.h"
#include "fakes/Widgets.h"

#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

class SideBarButtons : public MainWindowFixture {
protected:
    SideBarButtons() {
        dir.mkdir("save");
        // Keeps its trailing backslash, because file names are appended to it directly, as on the
        // next line.
        state.ZEPAHOZON = dir.win("save\\");
        state.ZEPACLIP = state.ZEPAHOZON + "clip.txt";
        state.KANA = dir.win("Vuno.ini");
        dir.write("Vuno.ini", "Hiragana");
    }
    QToolButton& button(const char* name) { return child<QToolButton>(form, name); }
};

} // namespace

// Without the SVG plugin a picture is silently empty.
TEST_F(SideBarButtons, EveryButtonShowsItsPictureAtItsSize) {
    const QList<QToolButton*> buttons = form.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 13);
    for (const QToolButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(b->text().isEmpty()) << "a picture, not a caption";
        // In whole numbers: a button 40 pixels wide needs an icon at least 30 wide.
        EXPECT_GE(b->iconSize().width(), b->width() * 3 / 4) << "large in its button";
        const QImage picture = b->icon().pixmap(b->iconSize()).toImage();
        ASSERT_FALSE(picture.isNull());
        ASSERT_EQ(picture.size(), b->iconSize());
        int drawn = 0;
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) > 128) {
                    ++drawn;
                    // Only pixels more than half opaque get here. Forcing their alpha to full
                    // makes two pixels that differ only in opacity count as one colour.
                    colours.insert(picture.pixel(x, y) | 0xFF000000);
                }
        // More than a fifth of the area: a 32 by 32 picture has 1024 pixels and needs at least 205
        // drawn.
        EXPECT_GT(drawn, picture.width() * picture.height() / 5);
        EXPECT_GT(colours.size(), 2) << "an outline and a colour at least";
    }
}

// The clip button tells the buttons apart on the press and acts on the release.
TEST_F(SideBarButtons, ClipButtonClipsOnALeftClickAndClearsOnARightOne) {
    // No page is loaded; the clip takes the text as it stands in the bar.
    child<QLineEdit>(form, "Edit2").setText("http://127.0.0.1/edited.html");
    QToolButton& clip = button("SpeedButton9");
    QToolButton& openClip = button("SpeedButton10");

    mouse(clip, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_FALSE(dir.exists("save/clip.txt")) << "not before the release";
    mouse(clip, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dir.exists("save/clip.txt"); }, 2000));
    EXPECT_EQ(dir.read("save/clip.txt"), "http://127.0.0.1/edited.html");
    EXPECT_FALSE(openClip.isHidden());
    EXPECT_EQ(openClip.toolTip(), QString::fromUtf8("クリップしたページを表示"));

    mouse(clip, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    // The press only records which button it was; the file goes on the release.
    EXPECT_TRUE(state.RFLG);
    mouse(clip, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dir.exists("save/clip.txt"); }, 2000));
    EXPECT_TRUE(state.CLIPURL.isEmpty());
    EXPECT_TRUE(openClip.isHidden());
    EXPECT_EQ(clip.toolTip(), QString::fromUtf8("URLのクリップ"));
}

TEST_F(SideBarButtons, MenuButtonsSwapAndAFailedWriteShowsTheErrorBox) {
    QToolButton& kanji = button("SpeedButton13");
    QToolButton& hiragana = button("SpeedButton14");
    // Sets the starting state in which only the kanji button shows, so that the click has a swap
    // to make.
    hiragana.hide();
    QTest::mouseClick(&kanji, Qt::LeftButton);
    EXPECT_EQ(dir.read("Vuno.ini"), "Kanji");
    EXPECT_TRUE(kanji.isHidden());
    EXPECT_FALSE(hiragana.isHidden());
    EXPECT_EQ(test.feedback.informationSounds, 1);

    // Makes the next write fail. The failed click must leave the buttons as the first click set
    // them, and the error has to name the file.
    QFile::setPermissions(dir.host("Vuno.ini"), QFile::ReadOwner);
    QTest::mouseClick(&hiragana, Qt::LeftButton);
    // Stops the test before first() would be called on an empty list.
    ASSERT_EQ(test.dialogs.errors.size(), 1);
    EXPECT_THAT(test.dialogs.errors.first(), ContainsText(state.KANA));
    EXPECT_TRUE(kanji.isHidden()) << "the buttons stay";
    EXPECT_FALSE(hiragana.isHidden());
}

TEST_F(SideBarButtons, NewWorkAndOpenOutsideButtons) {
    dir.write("VUNO/NEW.vnx", "template");
    state.VUNOEDIR = dir.win("VUNO");
    state.VUNOEXE = dir.win("VUNO\\vuno.exe");
    QTest::mouseClick(&button("SpeedButton6"), Qt::LeftButton);
    // The claim runs on a worker thread; VUNO starts once its answer is served.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !test.shell.runs.empty(); }, 10000));
    // The new work is a copy of the template under the name NEW1.vnx in the save folder, and that
    // copy is what VUNO is given to open.
    EXPECT_EQ(dir.read("save/NEW1.vnx"), "template");
    ASSERT_EQ(test.shell.runs.size(), 1u) << "VUNO started without placing";
    EXPECT_EQ(test.shell.runs[0].program, state.VUNOEXE);
    EXPECT_EQ(test.shell.runs[0].arguments, QStringList{state.ZEPAHOZON + "NEW1.vnx"});

    // Again only the bar's text is set; the outside button hands that text to the shell.
    child<QLineEdit>(form, "Edit2").setText("https://example.org/");
    QTest::mouseClick(&button("SpeedButton5"), Qt::LeftButton);
    ASSERT_EQ(test.shell.opened.size(), 1u);
    EXPECT_EQ(test.shell.opened[0].target, "https://example.org/");
}
