/*
 * Checks the board window from outside, by the names of its controls: its place on the screen, the
 * layout and start values of the tool strip, what survives closing, and how keys, menus and the
 * mouse act on it. A fake screen supplies a plain 800 by 600 picture. Tests that need the window
 * on screen call open(), which grabs that picture and then shows the same form, so opening twice
 * in one test shows what the form remembers.
 */
#include "capture/TForm25.h"
#include "fakes/FakePlatform.h"
#include "fakes/Widgets.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

using namespace zepa;
using namespace zepa::testing;

namespace {

class BoardWindowTest : public ::testing::Test {
protected:
    BoardWindowTest() {
        test.screen.picture = QImage(800, 600, QImage::Format_RGB32);
        test.screen.picture.fill(QColor(10, 120, 30));
    }
    void open() {
        form.board.grabScreen();
        form.show();
    }
    QToolButton& button(const char* name) { return find<QToolButton>(name); }
    QSpinBox& box(const char* name) { return find<QSpinBox>(name); }
    QLabel& label(const char* name) { return find<QLabel>(name); }
    QFrame& panel(const char* name) { return find<QFrame>(name); }
    QMenu& menu(const char* name) { return find<QMenu>(name); }
    QWidget& widget(const char* name) { return find<QWidget>(name); }
    QAction& action(const char* name) { return find<QAction>(name); }

    // Declared before the form, which is built from its screen and feedback and so must be
    // destroyed first.
    TestPlatform test;
    TForm25 form{test.screen, test.feedback};

private:
    template <class T> T& find(const char* name) {
        // A wrong name or type throws in child(), so the test fails there and no null pointer is
        // followed.
        return child<T>(form, QString::fromLatin1(name));
    }
};

TEST_F(BoardWindowTest, EveryShowingCoversTheScreenFromItsOrigin) {
    // Where a delayed capture leaves it: out of sight, left of the screen.
    form.setGeometry(-800, 0, 800, 600);
    open();
    EXPECT_EQ(form.geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(widget("Image1").geometry(), QRect(0, 0, 800, 600));
    // The strip is 50 wide and ends at the right edge: 750 + 50 = 800.
    EXPECT_EQ(panel("Panel1").geometry(), QRect(750, 0, 50, 600));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.focusWidget(), &widget("Edit1"));
}

TEST_F(BoardWindowTest, TheToolStripHoldsEveryControlInItsPlace) {
    open();
    struct Row {
        QWidget* control;
        QRect place;
        const char* hint;
    };
    // Places are relative to each control's parent. Some rows share a place on purpose:
    // SpeedButton10, 11 and 12 all start at (2, 481) and take turns there, which the visibility
    // checks below settle. Edit1 holds the keyboard focus yet stays out of sight, since it starts
    // at -88 and is 84 wide, ending left of zero.
    const std::vector<Row> rows = {
        {&button("SpeedButton15"), {0, 0, 46, 30}, "直線/曲線"},
        {&button("SpeedButton14"), {1, 0, 46, 30}, "直線/曲線"},
        {&button("SpeedButton2"), {1, 34, 46, 30}, "赤"},
        {&button("SpeedButton3"), {1, 68, 46, 30}, "青"},
        {&button("SpeedButton4"), {1, 103, 46, 30}, "黄"},
        {&button("SpeedButton5"), {1, 137, 46, 30}, "白"},
        {&button("SpeedButton6"), {1, 171, 46, 30}, "黒"},
        {&panel("Panel2"), {1, 206, 52, 30}, "今のチョーク色"},
        {&button("SpeedButton9"), {2, 0, 46, 30}, "透明化"},
        {&box("SpinEdit3"), {2, 267, 47, 26}, ""},
        {&button("SpeedButton8"), {2, 299, 46, 36}, "グレーの透明色で消す"},
        {&button("SpeedButton7"), {2, 337, 46, 36}, "再表示"},
        {&box("SpinEdit1"), {2, 398, 47, 26}, ""},
        {&box("SpinEdit2"), {2, 449, 47, 26}, ""},
        {&button("SpeedButton10"), {2, 481, 46, 38}, "切り取り"},
        {&button("SpeedButton11"), {2, 481, 46, 36}, "選択解除"},
        {&button("SpeedButton12"), {2, 481, 46, 36}, "イメージクリア"},
        {&button("SpeedButton13"), {2, 520, 46, 36}, "キャプチャー"},
        {&button("SpeedButton1"), {2, 582, 46, 41}, "戻る"},
        {&widget("Edit1"), {-88, 488, 84, 21}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.control->geometry(), row.place) << row.hint;
        // An empty hint in the table asserts that the control has no tooltip.
        EXPECT_EQ(row.control->toolTip(), QString::fromUtf8(row.hint));
        // The cast gives null for the panel, the boxes and the edit field, which need no icon.
        if (auto* button = qobject_cast<QToolButton*>(row.control)) {
            EXPECT_FALSE(button->icon().isNull()) << row.hint << " has a small picture";
        }
    }
    EXPECT_EQ(label("Label3").text(), QString::fromUtf8("線の太さ"));
    EXPECT_EQ(label("Label1").text(), QString::fromUtf8("拡大倍率"));
    EXPECT_EQ(label("Label2").text(), QString::fromUtf8("回転角度"));
    EXPECT_EQ(label("Label3").pos(), QPoint(2, 248));
    EXPECT_EQ(label("Label1").pos(), QPoint(2, 379));
    EXPECT_EQ(label("Label2").pos(), QPoint(2, 430));
    // Lowest value, highest value, step and start value, compared in one go.
    const auto range = [](const QSpinBox& box) {
        return std::tuple(box.minimum(), box.maximum(), box.singleStep(), box.value());
    };
    EXPECT_EQ(range(box("SpinEdit3")), std::tuple(1, 100, 1, 5));
    EXPECT_EQ(range(box("SpinEdit1")), std::tuple(0, 10, 1, 1));
    EXPECT_EQ(range(box("SpinEdit2")), std::tuple(-360, 360, 5, 30));
    EXPECT_FALSE(button("SpeedButton1").autoRaise()) << "the one button that is not flat";
    EXPECT_TRUE(button("SpeedButton15").isVisible());
    EXPECT_FALSE(button("SpeedButton14").isVisible());
    EXPECT_TRUE(button("SpeedButton10").isVisible());
    EXPECT_FALSE(button("SpeedButton11").isVisible());
    EXPECT_FALSE(button("SpeedButton12").isVisible());
    QStringList captions;
    // Joined in menu order, so a missing, extra or moved command fails the one comparison.
    for (QAction* item : menu("PopupMenu1").actions())
        captions << item->text();
    EXPECT_EQ(captions.join(' '), QString::fromUtf8("拡大 縮小 右回転 左回転 左右反転 上下反転"));
}

TEST_F(BoardWindowTest, TheBoxesLineModeAndAnchorSurviveAndTheChalkIsRedAgain) {
    open();
    box("SpinEdit3").setValue(12);
    box("SpinEdit2").setValue(45);
    // click() works on a hidden button too, as SpeedButton14 is when the window first opens.
    button("SpeedButton14").click();
    button("SpeedButton15").click();
    button("SpeedButton15").click();
    button("SpeedButton4").click();
    // Makes sure the chalk really was changed, so that red after reopening is a reset and not a
    // colour left untouched.
    EXPECT_EQ(form.board.penColour, ChalkYellow);
    form.close();
    open();
    EXPECT_EQ(box("SpinEdit3").value(), 12);
    EXPECT_EQ(box("SpinEdit2").value(), 45);
    EXPECT_TRUE(form.board.PREFLG);
    EXPECT_TRUE(button("SpeedButton14").isVisible());
    EXPECT_EQ(form.board.penColour, ChalkRed);
    EXPECT_EQ(panel("Panel2").palette().color(QPalette::Window), ChalkRed);
}

TEST_F(BoardWindowTest, EscapeLeavesAsTheBackButtonDoes) {
    open();
    QTest::keyClick(&widget("Edit1"), Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // The count adds up over the test: one beep for Escape here, a second for the button below.
    EXPECT_EQ(test.feedback.beeps, 1);
    open();
    button("SpeedButton1").click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(test.feedback.beeps, 2);
}

TEST_F(BoardWindowTest, TheZoomBoxNeverStaysAtZero) {
    // Zero lies within the box's own range of 0 to 10, so the range alone would let it stand; the
    // window has to put it back to 1.
    box("SpinEdit1").setValue(0);
    EXPECT_EQ(box("SpinEdit1").value(), 1);
}

TEST_F(BoardWindowTest, ACutOutMenuCommandEndsTheDragBeforeTheMenuReturns) {
    open();
    button("SpeedButton10").click();
    // Drags from (20, 30) to (120, 80), which selects 100 by 50 pixels. The click after it sets
    // the cut-out down with its top left corner at the pointer, hence the rectangle (200, 150,
    // 100, 50).
    QTest::mousePress(&widget("Image1"), Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(&widget("Image1"), QPoint(120, 80));
    form.board.Image1MouseMove({120, 80}, true); // offscreen moves carry no held button
    QTest::mouseRelease(&widget("Image1"), Qt::LeftButton, {}, QPoint(120, 80));
    ASSERT_TRUE(form.board.RFLG2);
    EXPECT_EQ(widget("Image1").cursor().shape(), Qt::DragMoveCursor);
    QTest::mouseClick(&widget("Image1"), Qt::LeftButton, {}, QPoint(200, 150));
    ASSERT_TRUE(widget("Image3").isVisible());
    EXPECT_EQ(widget("Image3").geometry(), QRect(200, 150, 100, 50));
    EXPECT_TRUE(button("SpeedButton12").isVisible());

    // Has to be set up before the right press, because that call does not return while the menu is
    // open. The timer fires inside the menu's own event loop, triggers the command and closes the
    // menu so that the press can return.
    QTimer::singleShot(100, [&] {
        QWidget* shown = QApplication::activePopupWidget();
        ASSERT_EQ(shown, &menu("PopupMenu1"));
        action("N5").trigger();
        shown->close();
    });
    QTest::mousePress(&widget("Image3"), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form.board.XYFLG);
    // With the drag over, moving the pointer must leave the cut-out where it was put.
    QTest::mouseMove(&widget("Image3"), QPoint(40, 30));
    EXPECT_EQ(widget("Image3").geometry().topLeft(), QPoint(200, 150));
}

TEST_F(BoardWindowTest, TheCaptureMenuOpens120PixelsLeftOfThePointer) {
    open();
    QCursor::setPos(400, 300);
    button("SpeedButton13").click();
    // The click returns with the menu still open, so the test can look at it and has to close it
    // itself.
    EXPECT_TRUE(menu("PopupMenu4").isVisible());
    // Only x is shifted: 400 - 120 = 280, while y stays at 300.
    EXPECT_EQ(menu("PopupMenu4").pos(), QPoint(280, 300));
    menu("PopupMenu4").close();
}

} // namespace
