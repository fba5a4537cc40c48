/*
 * Drives the drawing board without a window: the tests call its mouse and button handlers with
 * points, then read back its layers, flags and pen. The screen is a pattern, so a pixel still
 * equal to the grab can be told from a drawn one. Strokes change the layer Image1, and
 * composeLayers lets the grab through wherever that layer holds the see-through colour. Handlers
 * have to be called in the order real mouse events would come. Tables that try one action per row
 * restart the board with FormShow, while the table of cut-out transitions carries its state from
 * step to step.
 */
#include "capture/DrawingBoard.h"
#include "fakes/FakePlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zepa {
namespace {

using testing::FakeFeedback;
using testing::FakeScreen;

// Keeps the box values in plain fields, which a test sets before an action and reads after it.
// That is how corrections made by the board show, such as a zoom of 0 coming back as 1. The width
// has no setter, so the board can read it but not change it.
class Boxes : public BoardBoxes {
public:
    int lineWidth() const override { return width; }
    QString zoomText() const override { return zoom; }
    void setZoomText(const QString& text) override { zoom = text; }
    QString angleText() const override { return angle; }
    void setAngleText(const QString& text) override { angle = text; }
    int width = 5;
    QString zoom = QStringLiteral("1"), angle = QStringLiteral("30");
};

// A screen whose pixels never equal a chalk, silver or cream, and differ from their
// neighbours, so that a copied or shifted region shows.
QImage patternScreen(int width, int height, int blue = 77) {
    QImage picture(width, height, QImage::Format_RGB32);
    // Red repeats after 251 columns, and x / 251 then raises green by one: red and green are (0,
    // 0) at (0, 0) but (0, 1) at (251, 0). Without that term a copy shifted by 251 columns would
    // go unnoticed.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x % 251, (y * 3 + x / 251) % 253, blue));
    return picture;
}

constexpr int W = 400, H = 300;

class DrawingBoardTest : public ::testing::Test {
protected:
    // The picture must be in place before grabScreen, which is when the board takes it; FormShow
    // then puts the board in its starting state.
    DrawingBoardTest() {
        screen.picture = patternScreen(W, H);
        board.grabScreen();
        board.FormShow(W);
    }
    // One freehand stroke with the left button, from `from` to `to`.
    void stroke(QPoint from, QPoint to) {
        // A move with the button up puts the anchor at `from`, so the pressed move below draws
        // from there and not from the end of an earlier stroke.
        board.Image1MouseMove(from, false);
        board.Image1MouseDown(from, Qt::LeftButton);
        board.Image1MouseMove(to, true);
        board.Image1MouseUp(to, Qt::LeftButton);
    }
    // Arms the cut-out, drags the rubber band and releases it. The region includes `from` but not
    // `to`: (20, 30) to (120, 80) gives 100 x 50 pixels at zoom 1. The cut-out is only taken here;
    // a further press on the board places it.
    void cut(QPoint from, QPoint to) {
        board.SpeedButton10Click();
        board.Image1MouseDown(from, Qt::LeftButton);
        board.Image1MouseMove(to, true);
        board.Image1MouseUp(to, Qt::LeftButton);
    }
    // The height of the run of `colour` in column `x` of the drawing layer.
    int runHeight(int x, QRgb colour) const {
        // Counts matching pixels in the whole column, adjacent or not, so the result is a height
        // only while a single mark of that colour crosses the column.
        int n = 0;
        for (int y = 0; y < H; ++y)
            n += board.Image1.pixel(x, y) == colour;
        return n;
    }
    QImage shown() const { return composeLayers(board, board.Image1.rect()); }

    FakeScreen screen;
    FakeFeedback feedback;
    Boxes boxes;
    // Declared last because it is built from the three fakes above, which must exist before it and
    // outlive it. Tests change screen.picture and the boxes later on, and the board sees the new
    // values.
    DrawingBoard board{screen, feedback, boxes};
};

TEST_F(DrawingBoardTest, JustOpenedTheBoardShowsTheScreenAndMarksSilverInTheCorner) {
    EXPECT_EQ(shown(), screen.picture);
    EXPECT_EQ(board.seeThroughColour(), Silver.rgb());
    EXPECT_EQ(board.penColour, ChalkRed);
    EXPECT_EQ(board.panel2Colour, ChalkRed);
    // KESU is the factor on the box width: 1 for a plain chalk, 4 after the eraser, which turns a
    // box width of 5 into a stroke of 20.
    EXPECT_EQ(board.KESU, 1);
}

TEST_F(DrawingBoardTest, StrokesHaveTheBoxWidthAndOnlyTheChalkColour) {
    for (const int width : {5, 20}) {
        SCOPED_TRACE(width);
        board.SpeedButton7Click();
        boxes.width = width;
        stroke({50, 100}, {250, 100});
        EXPECT_EQ(runHeight(150, ChalkRed.rgb()), width);
        // Aliased: every pixel is the grab's or exact red, never a blend of the two.
        int changed = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QRgb p = board.Image1.pixel(x, y);
                if (p == screen.picture.pixel(x, y)) continue;
                // The silver mark that sets the see-through colour lies within 12 x 4 pixels at
                // the bottom left and is no part of the stroke.
                const bool cornerMark = x < 12 && y >= H - 4 && p == Silver.rgb();
                if (!cornerMark) {
                    ASSERT_EQ(p, ChalkRed.rgb()) << x << "," << y;
                    ++changed;
                }
            }
        EXPECT_GT(changed, 200 * width - 50);
    }
}

TEST_F(DrawingBoardTest, SeeThroughHidesTheChalkAndAnotherChalkBringsItBack) {
    stroke({50, 100}, {250, 100});
    ASSERT_NE(shown(), screen.picture);
    board.SpeedButton9Click();
    EXPECT_EQ(board.seeThroughColour(), ChalkRed.rgb());
    EXPECT_EQ(shown(), screen.picture) << "red strokes show the grab";
    stroke({50, 150}, {250, 150});
    EXPECT_EQ(shown(), screen.picture) << "new red strokes stay invisible";
    // Both strokes come back, even the one drawn while red was invisible, since hiding happens
    // when the layers are composed and leaves the drawing layer alone.
    board.chalk(ChalkWhite);
    EXPECT_EQ(shown().pixel(150, 100), ChalkRed.rgb());
    EXPECT_EQ(shown().pixel(150, 150), ChalkRed.rgb());
}

TEST_F(DrawingBoardTest, EraserIsFourTimesTheWidthAndBlueKeepsIt) {
    stroke({50, 100}, {250, 100});
    board.SpeedButton8Click();
    stroke({150, 60}, {150, 140}); // across the red stroke
    // Erasing paints silver into the layer and does not restore the grab's pixels; the grab
    // appears only through composing.
    EXPECT_EQ(board.Image1.pixel(150, 100), Silver.rgb());
    // Row 120 is clear of the red stroke at y = 100 and of the silver mark at the bottom, so this
    // counts the eraser's width alone: 4 x 5 = 20.
    int erased = 0;
    for (int x = 0; x < W; ++x)
        erased += board.Image1.pixel(x, 120) == Silver.rgb();
    EXPECT_EQ(erased, 20);
    EXPECT_EQ(shown().pixel(150, 100), screen.picture.pixel(150, 100)) << "the grab shows";

    // Blue leaves the factor as it was, here 4 from the eraser, whereas black further down sets it
    // back to 1.
    board.SpeedButton3Click();
    stroke({300, 50}, {300, 250});
    int blue = 0;
    for (int x = 0; x < W; ++x)
        blue += board.Image1.pixel(x, 150) == ChalkBlue.rgb();
    EXPECT_EQ(blue, 20) << "blue after the eraser is still four times as wide";

    board.chalk(ChalkBlack);
    stroke({200, 200}, {200, 280});
    int black = 0;
    for (int x = 0; x < W; ++x)
        black += board.Image1.pixel(x, 240) == ChalkBlack.rgb();
    EXPECT_EQ(black, 5);
}

TEST_F(DrawingBoardTest, AStrokeOverTheBottomLeftCornerChangesTheHiddenColour) {
    stroke({100, 100}, {200, 100});
    board.takeDirty();
    // Ends at (0, 300), one row below the last, but the line is wide enough to cover the corner,
    // where the see-through colour is kept.
    stroke({20, H - 20}, {0, H});
    EXPECT_EQ(board.seeThroughColour(), ChalkRed.rgb());
    // The corner decides which colour is hidden everywhere, so refreshing just the area of this
    // stroke would leave the red line at y = 100 on the screen.
    EXPECT_TRUE(board.takeDirty().contains(board.Image1.rect()))
        << "the whole layer is shown again";
    EXPECT_EQ(shown().pixel(150, 100), screen.picture.pixel(150, 100)) << "red now hidden";
    EXPECT_EQ(shown().pixel(2, H - 1), screen.picture.pixel(2, H - 1));
}

TEST_F(DrawingBoardTest, EventsBeyondTheDrawingAreaAreIgnored) {
    // The strip starts right of W - 50: a move to W - 50 draws, one further is ignored.
    board.Image1MouseMove({W - 80, 50}, false);
    // From x = 320 to 350, the last column inside: the line covers 348 and the anchor moves on to
    // 350.
    board.Image1MouseMove({W - 50, 50}, true);
    EXPECT_EQ(board.Image1.pixel(W - 52, 50), ChalkRed.rgb());
    EXPECT_EQ(board.preX, W - 50);

    board.Image1MouseMove({W - 80, 150}, false);
    const QImage before = board.Image1;
    board.Image1MouseMove({W - 49, 150}, true);
    EXPECT_EQ(board.Image1, before);
    EXPECT_EQ(board.preX, W - 80) << "the anchor stays at the last point inside";

    board.SpeedButton14Click(); // straight lines: a press beyond does not move the anchor
    board.Image1MouseDown({W - 49, 200}, Qt::LeftButton);
    EXPECT_EQ(board.preY, 150);
}

TEST_F(DrawingBoardTest, RedisplayRemovesEveryStrokeAndTakesRed) {
    // The board starts with red, so another chalk is needed for the pen check below to show that
    // redisplay changed it.
    board.chalk(ChalkYellow);
    stroke({50, 100}, {250, 100});
    board.SpeedButton7Click();
    EXPECT_EQ(shown(), screen.picture);
    EXPECT_EQ(board.penColour, ChalkRed);
    EXPECT_EQ(board.seeThroughColour(), Silver.rgb());
}

TEST_F(DrawingBoardTest, StraightLinesChainFromClickToClickButStartAfreshEachShowing) {
    board.SpeedButton14Click();
    // Moves to the point before pressing there, as a real mouse does. With straight lines on, that
    // move must leave the anchor alone, or each line would start and end at the same point.
    const auto click = [&](QPoint p) {
        board.Image1MouseMove(p, false);
        board.Image1MouseDown(p, Qt::LeftButton);
        board.Image1MouseUp(p, Qt::LeftButton);
    };
    // A stale anchor from before the showing: the first click starts the chain.
    board.preX = 10;
    board.preY = 10;
    board.penPos = {10, 10};
    click({100, 100});
    // A line from (10, 10) to (100, 100) would pass through (50, 50).
    EXPECT_NE(board.Image1.pixel(50, 50), ChalkRed.rgb()) << "no line from the stale anchor";
    click({200, 100});
    EXPECT_EQ(board.Image1.pixel(150, 100), ChalkRed.rgb());
    click({200, 200});
    EXPECT_EQ(board.Image1.pixel(200, 150), ChalkRed.rgb());
    // The box holds 5, so a 6 here shows that the click did not read it.
    EXPECT_EQ(runHeight(150, ChalkRed.rgb()), 6) << "a click uses the width last applied";

    // Showing the board again must end the chain: a line from the last click at (200, 200) to
    // (300, 250) would run through its midpoint (250, 225).
    board.FormShow(W);
    click({300, 250});
    EXPECT_NE(board.Image1.pixel(250, 225), ChalkRed.rgb());
}

TEST_F(DrawingBoardTest, PlacingTheCutOutDrawsNothingInStraightLineMode) {
    board.SpeedButton14Click();
    cut({20, 20}, {60, 50});
    // Taken after the cut, so the comparison covers only the press that places the cut-out.
    const QImage before = board.Image1;
    board.Image1MouseDown({100, 100}, Qt::LeftButton);
    board.Image1MouseUp({100, 100}, Qt::LeftButton);
    EXPECT_TRUE(board.cutOutShown);
    EXPECT_EQ(board.Image1, before);
}

// The states of the cut-out, each with its flags, shown button and pointer.
struct State {
    bool RFLG, FDrag, RFLG2, XYFLG, shown;
    CutButton button;
    PointerShape pointer;
    bool operator==(const State&) const = default;
};
std::ostream& operator<<(std::ostream& out, const State& s) {
    return out << "RFLG=" << s.RFLG << " FDrag=" << s.FDrag << " RFLG2=" << s.RFLG2
               << " XYFLG=" << s.XYFLG << " shown=" << s.shown << " button=" << int(s.button)
               << " pointer=" << int(s.pointer);
}
// The values follow the field order of State. RFLG is set from arming until the band is released,
// FDrag only while the band is drawn, RFLG2 from that release until the cut-out is cleared, and
// XYFLG only while the cut-out is dragged.
const State Drawing{false, false, false, false, false, CutButton::Cut, PointerShape::Arrow};
const State Armed{true, false, false, false, false, CutButton::Deselect, PointerShape::CrossHair};
const State Band{true, true, false, false, false, CutButton::Deselect, PointerShape::Arrow};
const State Waiting{false, false, true, false, false, CutButton::ImageClear, PointerShape::Drag};
const State Placed{false, false, true, false, true, CutButton::ImageClear, PointerShape::Arrow};
const State Dragging{false, false, true, true, true, CutButton::ImageClear, PointerShape::Arrow};

// Walks one board through the life of a cut-out. Each step starts from the state the previous one
// left, so the steps cannot be reordered, and one wrong transition can make later ones fail as
// well.
TEST_F(DrawingBoardTest, EveryTransitionOfTheCutOut) {
    const auto state = [&] {
        return State{board.RFLG,        board.FDrag,       board.RFLG2,  board.XYFLG,
                     board.cutOutShown, board.shownButton, board.pointer};
    };
    struct Step {
        const char* event;
        std::function<void()> run;
        State after;
    };
    using Action = std::function<void()>;
    const auto down = [&](QPoint p, Qt::MouseButton b) -> Action {
        // The parameters p and b are gone by the time the step runs, so the action keeps its own
        // copies.
        return [&, p, b] { board.Image1MouseDown(p, b); };
    };
    const auto up = [&](QPoint p, Qt::MouseButton b) -> Action {
        return [&, p, b] { board.Image1MouseUp(p, b); };
    };
    const Action bandTo = [&] { board.Image1MouseMove({120, 80}, true); };
    const Action pressOnIt = [&] { board.Image3MouseDown({5, 5}, Qt::LeftButton); };
    const Action dragIt = [&] { board.Image3MouseMove({15, 25}); };
    const Action releaseOnIt = [&] { board.Image3MouseUp(); };
    const std::vector<Step> steps = {
        {"open", [] {}, Drawing},
        {"切り取り", [&] { board.SpeedButton10Click(); }, Armed},
        {"選択解除", [&] { board.SpeedButton11Click(); }, Drawing},
        {"切り取り", [&] { board.SpeedButton10Click(); }, Armed},
        {"press", down({20, 30}, Qt::LeftButton), Band},
        {"move", bandTo, Band},
        {"second button", down({60, 60}, Qt::RightButton), Band},
        {"its release", up({60, 60}, Qt::RightButton), Band},
        {"release", up({120, 80}, Qt::LeftButton), Waiting},
        {"place", down({200, 150}, Qt::LeftButton), Placed},
        {"press on it", pressOnIt, Dragging},
        {"drag", dragIt, Dragging},
        {"release on it", releaseOnIt, Placed},
        {"イメージクリア", [&] { board.SpeedButton12Click(); }, Drawing},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(state(), step.after) << step.event;
    }
    // Placed at (200, 150), pressed at (5, 5) and moved to (15, 25) in its own coordinates, the
    // cut-out shifts by (10, 20). The clear in the last step leaves the position as it was.
    EXPECT_EQ(board.cutOutPos, QPoint(210, 170)) << "the grabbed point stays under the pointer";
}

TEST_F(DrawingBoardTest, AChalkStampsTheBoardAsShownAndEndsTheCutOut) {
    for (const bool placed : {false, true}) {
        SCOPED_TRACE(placed);
        board.FormShow(W);
        cut({20, 30}, {120, 80});
        if (placed) board.Image1MouseDown({200, 150}, Qt::LeftButton);
        // Plays the screen at the moment of the stamp. Blue is 22 in the first pass and 11 in the
        // second, so layers left from the first cannot satisfy the second.
        const QImage board2 = patternScreen(W, H, placed ? 11 : 22);
        screen.picture = board2;
        int grabs = 0;
        board.beforeGrab = [&] { ++grabs; };
        board.chalk(ChalkYellow);
        EXPECT_EQ(grabs, 1);
        // Both layers take the new grab whole. No silver mark goes into the corner here, or this
        // exact comparison would fail.
        EXPECT_EQ(board.Image1, board2);
        EXPECT_EQ(board.Image2, board2);
        // The yellow asked for is not taken: the call is spent on the stamp, and the pen is red
        // afterwards.
        EXPECT_EQ(board.penColour, ChalkRed);
        EXPECT_FALSE(board.RFLG2);
        EXPECT_TRUE(board.Image3.isNull());
        EXPECT_EQ(board.shownButton, CutButton::Cut);
    }
}

TEST_F(DrawingBoardTest, ACommandFromTheMenuEndsTheDragThatItsPressStarted) {
    cut({20, 30}, {120, 80});
    board.Image1MouseDown({200, 150}, Qt::LeftButton);
    // The window opens the menu after the press has run, and the command runs inside it.
    EXPECT_TRUE(board.Image3MouseDown({5, 5}, Qt::RightButton));
    board.N4Click();
    board.Image3MouseMove({50, 50});
    EXPECT_EQ(board.cutOutPos, QPoint(200, 150)) << "the cut-out does not follow the pointer";
    // A menu dismissed without a command leaves the drag on until a release.
    EXPECT_TRUE(board.Image3MouseDown({5, 5}, Qt::RightButton));
    // From (5, 5) to (6, 7) is a shift of (1, 2).
    board.Image3MouseMove({6, 7});
    EXPECT_EQ(board.cutOutPos, QPoint(201, 152));
    board.SpeedButton12Click();
    board.Image1MouseDown({30, 30}, Qt::LeftButton);
    EXPECT_FALSE(board.XYFLG) << "a discarded cut-out leaves no drag behind";
}

TEST_F(DrawingBoardTest, KesuAfterEachAction) {
    struct Row {
        const char* action;
        std::function<void()> run;
        int KESU;
    };
    const auto withCutOut = [&](const std::function<void()>& command) {
        return [&, command] {
            cut({20, 30}, {60, 50});
            board.Image1MouseDown({200, 150}, Qt::LeftButton);
            // Taking a cut-out sets KESU to 1, as the row for the cut shows, so the eraser is
            // chosen again to start the command from 4.
            board.SpeedButton8Click();
            command();
        };
    };
    const std::vector<Row> rows = {
        {"red", [&] { board.chalk(ChalkRed); }, 1},
        {"yellow", [&] { board.chalk(ChalkYellow); }, 1},
        {"white", [&] { board.chalk(ChalkWhite); }, 1},
        {"black", [&] { board.chalk(ChalkBlack); }, 1},
        {"blue", [&] { board.SpeedButton3Click(); }, 4},
        {"再表示", [&] { board.SpeedButton7Click(); }, 1},
        {"透明化", [&] { board.SpeedButton9Click(); }, 1},
        {"eraser",
         [&] {
             board.chalk(ChalkRed);
             board.SpeedButton8Click();
         },
         4},
        {"the zoom after a cut",
         [&] {
             cut({20, 30}, {60, 50});
         },
         1},
        {"拡大", withCutOut([&] { board.N1Click(); }), 1},
        {"縮小", withCutOut([&] { board.N2Click(); }), 1},
        {"右回転", withCutOut([&] { board.N3Click(); }), 1},
        {"左回転", withCutOut([&] { board.N6Click(); }), 1},
        {"左右反転", withCutOut([&] { board.N4Click(); }), 4},
        {"上下反転", withCutOut([&] { board.N5Click(); }), 4},
        {"a refused zoom", withCutOut([&] {
             boxes.zoom = QStringLiteral("10");
             // The 40 x 20 cut-out grows to 400 x 200 and then 4000 x 2000; the third zoom would
             // need 800 million pixels and is refused.
             for (int i = 0; i < 3; ++i)
                 board.N1Click();
         }),
         1},
    };
    for (const Row& row : rows) {
        board.FormShow(W);
        boxes.zoom = QStringLiteral("1");
        // Starts each row from 4, so a 1 shows that the action reset the factor, and the 4 after
        // blue that it was left alone.
        board.SpeedButton8Click();
        row.run();
        EXPECT_EQ(board.KESU, row.KESU) << row.action;
    }
}

TEST_F(DrawingBoardTest, CutOutSizes) {
    struct Row {
        const char* zoom;
        std::function<void()> then;
        QSize size;
    };
    // The cut itself applies the zoom box, so the rows with 2 and abc need no command. Rows that
    // test zooming by button cut at zoom 1 and change the box afterwards, so that only the
    // button's zoom counts.
    const std::vector<Row> rows = {
        {"1", [] {}, {200, 100}},
        {"2", [] {}, {400, 200}},
        {"abc", [] {}, {600, 300}},                 // not a number: 3
        {"1", [&] { board.N3Click(); }, {99, 200}}, // the last source row is not carried
        {"1",
         [&] {
             boxes.angle = QStringLiteral("30");
             board.N3Click();
         },
         // sin 30° in double precision lies just below 0.5: the corner (0, 99) lands at -48
         {221, 186}},
        {"1",
         [&] {
             boxes.angle = QStringLiteral("x");
             board.N6Click(); // turns by 0 and shows 30
             EXPECT_EQ(boxes.angle, "30");
         },
         {200, 100}},
        {"1",
         [&] {
             boxes.zoom = QStringLiteral("3");
             // 200 / 3 and 100 / 3 are cut down to whole pixels, giving 66 x 33.
             board.N2Click();
         },
         {66, 33}},
        {"1",
         [&] {
             boxes.zoom = QStringLiteral("0"); // below 1 counts as 1
             board.N1Click();
         },
         {200, 100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        board.FormShow(W);
        boxes.zoom = QString::fromLatin1(row.zoom);
        boxes.angle = QStringLiteral("90");
        cut({20, 30}, {220, 130});
        row.then();
        EXPECT_EQ(board.Image3.size(), row.size);
    }
    // Left by the last row: the box said 0, and the zoom wrote back the 1 it used.
    EXPECT_EQ(boxes.zoom, "1");
}

TEST_F(DrawingBoardTest, TheCutOutHoldsTheDrawingLayersOwnPixels) {
    board.SpeedButton8Click();
    stroke({40, 50}, {80, 50}); // erased: silver in the layer, the grab on the screen
    cut({20, 30}, {120, 80});
    // Converted first because images of different formats do not compare equal.
    EXPECT_EQ(board.Image3.convertToFormat(QImage::Format_RGB32),
              board.Image1.copy(20, 30, 100, 50));
    // Pixel (40, 20) of the cut-out is (60, 50) in the layer, in the middle of the erased stroke.
    EXPECT_EQ(board.Image3.pixel(40, 20), Silver.rgb());
    EXPECT_FALSE(board.cutOutSeeThrough) << "opaque after arming";
    board.N3Click();
    EXPECT_TRUE(board.cutOutSeeThrough);
}

TEST_F(DrawingBoardTest, RepeatedLargeZoomsAreRefusedWithABeep) {
    boxes.zoom = QStringLiteral("10");
    cut({20, 30}, {220, 130}); // 2000 x 1000
    ASSERT_EQ(board.Image3.size(), QSize(2000, 1000));
    // Each try asks for 20000 x 10000, or 200 million pixels. A refusal keeps the size, so all
    // five start from 2000 x 1000 and beep once each.
    for (int i = 0; i < 5; ++i)
        board.N1Click();
    EXPECT_EQ(board.Image3.size(), QSize(2000, 1000));
    EXPECT_EQ(feedback.beeps, 5);
    boxes.zoom = QStringLiteral("8");
    // 16000 x 8000 is 128 million pixels, refused with the sixth beep.
    board.N1Click();
    EXPECT_EQ(board.Image3.size(), QSize(2000, 1000)) << "64 million pixels at most";
    boxes.zoom = QStringLiteral("3");
    // The sizes run 666 x 333, 222 x 111, 74 x 37, 24 x 12, 8 x 4 and 2 x 1. The seventh shrink
    // would leave no pixels, so the cut-out stays as it is, without a beep.
    for (int i = 0; i < 7; ++i)
        board.N2Click();
    EXPECT_GE(board.Image3.width(), 1) << "a shrink below one pixel keeps the cut-out";
    EXPECT_EQ(feedback.beeps, 6);
}

TEST_F(DrawingBoardTest, TheRubberBandEndsAtItsReleaseWhereverAndTakesNothingWhenEmpty) {
    // A release over the tool strip ends the band at the drawing area's edge.
    const QImage picture = board.Image1;
    board.SpeedButton10Click();
    board.Image1MouseDown({300, 100}, Qt::LeftButton);
    EXPECT_FALSE(board.drawingSeeThrough) << "the layer shows its own pixels meanwhile";
    board.Image1MouseMove({W + 20, 400}, true);
    board.Image1MouseUp({W + 20, 400}, Qt::LeftButton);
    EXPECT_TRUE(board.drawingSeeThrough);
    // The release at (420, 400) is pulled back to (350, 300), which leaves 50 x 200 from the press
    // at (300, 100).
    EXPECT_EQ(board.Image3.size(), QSize(W - 50 - 300, H - 100));
    EXPECT_TRUE(board.R.isNull()) << "the outline is gone";
    EXPECT_EQ(board.Image1, picture) << "the outline never touched the picture";

    // A click or a flat drag takes nothing, not the last rectangle, and nothing stamps later.
    for (const QPoint end : {QPoint(50, 50), QPoint(150, 50)}) {
        board.FormShow(W);
        board.SpeedButton10Click();
        board.Image1MouseDown({50, 50}, Qt::LeftButton);
        board.Image1MouseMove(end, true);
        board.Image1MouseUp(end, Qt::LeftButton);
        EXPECT_FALSE(board.RFLG2);
        EXPECT_FALSE(board.RFLG);
        EXPECT_EQ(board.shownButton, CutButton::Cut);
        screen.picture = patternScreen(W, H, 5);
        board.chalk(ChalkWhite);
        // With a cut-out pending, the chalk would have stamped and left the pen red.
        EXPECT_EQ(board.penColour, ChalkWhite) << "the chalk is taken, no stamp";
        screen.picture = patternScreen(W, H);
    }
}

} // namespace
} // namespace zepa
