/*
 * Checks that a block of the screen is copied into a bitmap with the right size, pixels and
 * format, and that the bitmap's earlier size and content do not survive. Most tests paint a known
 * picture into a fake screen, pass it to CaptureRect and read single pixels back. One uses a
 * screen that returns a null image, and the last asks the real Qt screen, which needs the GUI
 * application that main creates before the tests run.
 */
#include "capture/ScreenGrab.h"
#include "fakes/FakePlatform.h"
#include "platform/posix/QtScreen.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

namespace zepa {
namespace {

using testing::FakeScreen;

// A screen that cannot be read: it hands back nothing at all.
class BlindScreen : public Screen {
public:
    QSize primarySize() const override { return {30, 20}; }
    QImage grab(const QRect&) override { return {}; }
};

// The blue block covers x 10 to 13 and y 5 to 7. The painter is a temporary, so it has finished
// with the picture before the screen is returned.
FakeScreen paintedScreen(QColor colour) {
    FakeScreen screen;
    screen.picture = QImage(64, 48, QImage::Format_RGB32);
    screen.picture.fill(colour);
    QPainter(&screen.picture).fillRect(10, 5, 4, 3, Qt::blue);
    return screen;
}

TEST(CaptureRect, GivesTheWholePrimaryScreenPixelForPixel) {
    FakeScreen screen = paintedScreen(Qt::red);
    QImage BM;
    CaptureRect(screen, primaryScreenRect(screen), BM);
    ASSERT_EQ(BM.size(), QSize(64, 48));
    EXPECT_EQ(BM.pixel(10, 5), QColor(Qt::blue).rgb());
    EXPECT_EQ(BM.pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(CaptureRect, KeepsTheBitmapsPixelFormat) {
    FakeScreen screen = paintedScreen(Qt::green);
    QImage BM(5, 5, QImage::Format_BGR888);
    CaptureRect(screen, QRect(8, 4, 8, 6), BM);
    EXPECT_EQ(BM.format(), QImage::Format_BGR888);
    EXPECT_EQ(BM.size(), QSize(8, 6));
    // Screen pixel (10, 5) lies at (10 - 8, 5 - 4) = (2, 1) of the block, which shows that the
    // rectangle's origin is subtracted.
    EXPECT_EQ(BM.pixel(2, 1), QColor(Qt::blue).rgb());
}

TEST(CaptureRect, SecondGrabReplacesSizeAndContent) {
    FakeScreen screen = paintedScreen(Qt::red);
    QImage BM;
    CaptureRect(screen, primaryScreenRect(screen), BM);
    screen.picture = QImage(20, 10, QImage::Format_RGB32);
    screen.picture.fill(Qt::yellow);
    CaptureRect(screen, primaryScreenRect(screen), BM);
    ASSERT_EQ(BM.size(), QSize(20, 10));
    // Point (10, 5) was blue after the first grab, so yellow there proves that no old pixels
    // remain.
    for (const QPoint p : {QPoint(0, 0), QPoint(19, 9), QPoint(10, 5)})
        EXPECT_EQ(BM.pixel(p), QColor(Qt::yellow).rgb());
}

TEST(CaptureRect, ZeroWidthOrHeightLeavesAnEmptyBitmap) {
    FakeScreen screen = paintedScreen(Qt::red);
    for (const QRect r : {QRect(0, 0, 0, 48), QRect(0, 0, 64, 0)}) {
        // The bitmap starts with a size, so a null result shows that it was cleared and not merely
        // left alone.
        QImage BM(3, 3, QImage::Format_RGB32);
        CaptureRect(screen, r, BM);
        EXPECT_TRUE(BM.isNull());
    }
}

TEST(CaptureRect, UnreadableScreenStillGivesABitmapOfTheBlocksSize) {
    BlindScreen screen;
    QImage BM;
    CaptureRect(screen, primaryScreenRect(screen), BM);
    ASSERT_EQ(BM.size(), QSize(30, 20));
    EXPECT_EQ(BM.pixel(29, 19), QColor(Qt::black).rgb());
}

TEST(QtScreen, GrabIsAlwaysOfTheRequestedSize) {
    QtScreen screen;
    const QSize primary = screen.primarySize();
    ASSERT_FALSE(primary.isEmpty());
    for (const QRect r : {QRect(QPoint(0, 0), primary), QRect(5, 7, 31, 17)})
        EXPECT_EQ(screen.grab(r).size(), r.size());
}

} // namespace
} // namespace zepa
