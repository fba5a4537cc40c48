#include "BoardFixture.h"

using namespace zepa::e2e;

namespace {

TEST_P(BoardE2E, DrawEraseAndCutOverTheFrozenScreen) {
    ProgramRun run(display, layout, &opener);
    const quint32 window = startOnGradientPage(run, QStringLiteral("/beacon/board"));
    ASSERT_NE(window, 0u) << run.output().toStdString();
    const QRect main = placeOnScreen(display.display(), window);
    const QPoint button = lineDrawingButton(main);

    // A rest of a second on the line-drawing button opens the board; Escape leaves it, and
    // the pointer still resting there does not open it again.
    const QRgb desk = grabDisplay(display.display()).pixel(strip(25, 700));
    const auto boardShown = [&] {
        return grabDisplay(display.display()).pixel(strip(25, 700)) != desk;
    };
    moveTo(button);
    ASSERT_TRUE(waitFor(boardShown, 10000)) << "the rest on the button opened nothing";
    const QImage opened = settled();
    ASSERT_EQ(opened.size(), kScreen);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return !boardShown(); }, 10000)) << "Escape did not leave it";
    // Longer than the rest that opens it.
    EXPECT_FALSE(waitFor(boardShown, 1500)) << "the resting pointer opened the board again";
    const QImage closed = settled();
    moveTo(QPoint(300, 300));
    const QImage before = settled();
    EXPECT_NE(opened.pixel(strip(25, 700)), before.pixel(strip(25, 700)));
    EXPECT_EQ(closed.pixel(strip(25, 700)), before.pixel(strip(25, 700)));

    const QRect buttonSquare(button - QPoint(25, 25), QSize(50, 50));
    const QRect stripColumn(kScreen.width() - 50, 0, 50, kScreen.height());
    // The address line's caret blinks between any two pictures of the screen.
    const QRect addressLine(main.left(), main.top(), main.width(), 24);

    click(button);
    ASSERT_TRUE(waitFor(
        [&] {
            return grabDisplay(display.display()).pixel(strip(25, 700)) !=
                   before.pixel(strip(25, 700));
        },
        10000))
        << "the board did not open";
    const QString shots = QString::fromLatin1(GetParam() ? "openbox-" : "none-");
    const QImage board = settled();
    keep(board, shots + QStringLiteral("1-opened"));
    QPoint at;
    EXPECT_TRUE(sameOutside(board, before, {stripColumn, buttonSquare, addressLine}, &at))
        << "differs at " << at.x() << "," << at.y();

    // A red stroke: only pure red where the picture changed.
    drag(QPoint(100, 100), QPoint(400, 130));
    const QImage stroked = settled();
    keep(stroked, shots + QStringLiteral("2-red-stroke"));
    int red = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x)
            if (stroked.pixel(x, y) != board.pixel(x, y)) {
                ASSERT_EQ(stroked.pixel(x, y), qRgb(255, 0, 0)) << x << "," << y;
                ++red;
            }
    EXPECT_GT(red, 300 * 4);

    // The eraser across it shows the grab again.
    click(strip(25, 317));
    drag(QPoint(250, 60), QPoint(250, 200));
    const QImage erased = settled();
    keep(erased, shots + QStringLiteral("3-erased"));
    for (int y = 100; y < 140; ++y)
        EXPECT_EQ(erased.pixel(250, y), board.pixel(250, y)) << "250," << y;

    // A cut placed elsewhere is the source region, pixel for pixel.
    click(strip(25, 500));
    drag(QPoint(450, 300), QPoint(570, 380));
    click(QPoint(150, 450));
    const QImage placed = settled();
    keep(placed, shots + QStringLiteral("4-cut-placed"));
    EXPECT_EQ(placed.copy(150, 450, 120, 80), board.copy(450, 300, 120, 80));

    // Its menu turns it by the angle box's 30 degrees; a chalk then stamps the board as the
    // pupil sees it.
    moveTo(QPoint(200, 480));
    ASSERT_TRUE(menuOpens(run.pid(), [&] { xdotool({"click", "3"}); })) << "no menu";
    xdotool({"key", "Down", "Down", "Down", "Return"});
    const QImage turned = settled();
    keep(turned, shots + QStringLiteral("5-turned"));
    EXPECT_NE(turned.copy(150, 450, 120, 80), placed.copy(150, 450, 120, 80));
    click(strip(24, 49));
    moveTo(QPoint(300, 300));
    const QImage stamped = settled();
    keep(stamped, shots + QStringLiteral("6-stamped"));
    EXPECT_TRUE(sameOutside(stamped, turned, {stripColumn}, &at))
        << "the stamp differs at " << at.x() << "," << at.y();

    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor(
        [&] {
            return grabDisplay(display.display()).pixel(strip(25, 700)) ==
                   before.pixel(strip(25, 700));
        },
        10000))
        << "Escape did not leave the board";
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, BoardE2E, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "openbox" : "none"; });

} // namespace
