#include "capture/TForm25.h"
#include "fakes/FakePlatform.h"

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
    TestPlatform test;
    TForm25 form{test.screen, test.feedback};
};

TEST_F(BoardWindowTest, EveryShowingCoversTheScreenFromItsOrigin) {
    // Where a delayed capture leaves it: out of sight, left of the screen.
    form.setGeometry(-800, 0, 800, 600);
    open();
    EXPECT_EQ(form.geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(form.Image1.geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(form.Panel1.geometry(), QRect(750, 0, 50, 600));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.focusWidget(), &form.Edit1);
}

TEST_F(BoardWindowTest, TheToolStripHoldsEveryControlInItsPlace) {
    open();
    struct Row {
        QWidget* control;
        QRect place;
        const char* hint;
    };
    const std::vector<Row> rows = {
        {&form.SpeedButton15, {0, 0, 46, 30}, "直線/曲線"},
        {&form.SpeedButton14, {1, 0, 46, 30}, "直線/曲線"},
        {&form.SpeedButton2, {1, 34, 46, 30}, "赤"},
        {&form.SpeedButton3, {1, 68, 46, 30}, "青"},
        {&form.SpeedButton4, {1, 103, 46, 30}, "黄"},
        {&form.SpeedButton5, {1, 137, 46, 30}, "白"},
        {&form.SpeedButton6, {1, 171, 46, 30}, "黒"},
        {&form.Panel2, {1, 206, 52, 30}, "今のチョーク色"},
        {&form.SpeedButton9, {2, 0, 46, 30}, "透明化"},
        {&form.SpinEdit3, {2, 267, 47, 26}, ""},
        {&form.SpeedButton8, {2, 299, 46, 36}, "グレーの透明色で消す"},
        {&form.SpeedButton7, {2, 337, 46, 36}, "再表示"},
        {&form.SpinEdit1, {2, 398, 47, 26}, ""},
        {&form.SpinEdit2, {2, 449, 47, 26}, ""},
        {&form.SpeedButton10, {2, 481, 46, 38}, "切り取り"},
        {&form.SpeedButton11, {2, 481, 46, 36}, "選択解除"},
        {&form.SpeedButton12, {2, 481, 46, 36}, "イメージクリア"},
        {&form.SpeedButton13, {2, 520, 46, 36}, "キャプチャー"},
        {&form.SpeedButton1, {2, 582, 46, 41}, "戻る"},
        {&form.Edit1, {-88, 488, 84, 21}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.control->geometry(), row.place) << row.hint;
        EXPECT_EQ(row.control->toolTip(), QString::fromUtf8(row.hint));
        if (auto* button = qobject_cast<QToolButton*>(row.control)) {
            EXPECT_FALSE(button->icon().isNull()) << row.hint << " has a small picture";
        }
    }
    EXPECT_EQ(form.Label3.text(), QString::fromUtf8("線の太さ"));
    EXPECT_EQ(form.Label1.text(), QString::fromUtf8("拡大倍率"));
    EXPECT_EQ(form.Label2.text(), QString::fromUtf8("回転角度"));
    EXPECT_EQ(form.Label3.pos(), QPoint(2, 248));
    EXPECT_EQ(form.Label1.pos(), QPoint(2, 379));
    EXPECT_EQ(form.Label2.pos(), QPoint(2, 430));
    const auto range = [](const QSpinBox& box) {
        return std::tuple(box.minimum(), box.maximum(), box.singleStep(), box.value());
    };
    EXPECT_EQ(range(form.SpinEdit3), std::tuple(1, 100, 1, 5));
    EXPECT_EQ(range(form.SpinEdit1), std::tuple(0, 10, 1, 1));
    EXPECT_EQ(range(form.SpinEdit2), std::tuple(-360, 360, 5, 30));
    EXPECT_FALSE(form.SpeedButton1.autoRaise()) << "the one button that is not flat";
    EXPECT_TRUE(form.SpeedButton15.isVisible());
    EXPECT_FALSE(form.SpeedButton14.isVisible());
    EXPECT_TRUE(form.SpeedButton10.isVisible());
    EXPECT_FALSE(form.SpeedButton11.isVisible());
    EXPECT_FALSE(form.SpeedButton12.isVisible());
    QStringList captions;
    for (QAction* item : form.PopupMenu1.actions())
        captions << item->text();
    EXPECT_EQ(captions.join(' '), QString::fromUtf8("拡大 縮小 右回転 左回転 左右反転 上下反転"));
}

TEST_F(BoardWindowTest, TheBoxesLineModeAndAnchorSurviveAndTheChalkIsRedAgain) {
    open();
    form.SpinEdit3.setValue(12);
    form.SpinEdit2.setValue(45);
    form.SpeedButton14.click();
    form.SpeedButton15.click();
    form.SpeedButton15.click();
    form.SpeedButton4.click();
    EXPECT_EQ(form.board.penColour, ChalkYellow);
    form.close();
    open();
    EXPECT_EQ(form.SpinEdit3.value(), 12);
    EXPECT_EQ(form.SpinEdit2.value(), 45);
    EXPECT_TRUE(form.board.PREFLG);
    EXPECT_TRUE(form.SpeedButton14.isVisible());
    EXPECT_EQ(form.board.penColour, ChalkRed);
    EXPECT_EQ(form.Panel2.palette().color(QPalette::Window), ChalkRed);
}

TEST_F(BoardWindowTest, EscapeLeavesAsTheBackButtonDoes) {
    open();
    QTest::keyClick(&form.Edit1, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(test.feedback.beeps, 1);
    open();
    form.SpeedButton1.click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(test.feedback.beeps, 2);
}

TEST_F(BoardWindowTest, TheZoomBoxNeverStaysAtZero) {
    form.SpinEdit1.setValue(0);
    EXPECT_EQ(form.SpinEdit1.value(), 1);
}

TEST_F(BoardWindowTest, ACutOutMenuCommandEndsTheDragBeforeTheMenuReturns) {
    open();
    form.SpeedButton10.click();
    QTest::mousePress(&form.Image1, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(&form.Image1, QPoint(120, 80));
    form.board.Image1MouseMove({120, 80}, true); // offscreen moves carry no held button
    QTest::mouseRelease(&form.Image1, Qt::LeftButton, {}, QPoint(120, 80));
    ASSERT_TRUE(form.board.RFLG2);
    EXPECT_EQ(form.Image1.cursor().shape(), Qt::DragMoveCursor);
    QTest::mouseClick(&form.Image1, Qt::LeftButton, {}, QPoint(200, 150));
    ASSERT_TRUE(form.Image3.isVisible());
    EXPECT_EQ(form.Image3.geometry(), QRect(200, 150, 100, 50));
    EXPECT_TRUE(form.SpeedButton12.isVisible());

    QTimer::singleShot(100, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_EQ(menu, &form.PopupMenu1);
        form.N5->trigger();
        menu->close();
    });
    QTest::mousePress(&form.Image3, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(form.board.XYFLG);
    QTest::mouseMove(&form.Image3, QPoint(40, 30));
    EXPECT_EQ(form.Image3.geometry().topLeft(), QPoint(200, 150));
}

TEST_F(BoardWindowTest, TheCaptureMenuOpens120PixelsLeftOfThePointer) {
    open();
    QCursor::setPos(400, 300);
    form.SpeedButton13.click();
    EXPECT_TRUE(form.PopupMenu4.isVisible());
    EXPECT_EQ(form.PopupMenu4.pos(), QPoint(280, 300));
    form.PopupMenu4.close();
}

} // namespace
