// Prints how long the drawing board takes, on a 1920 x 1080 virtual display, to open (the
// two grabs and the first showing), to draw and show one freehand segment of width 20, and
// to turn an 800 x 600 cut-out by 30 degrees and show it.

#include "Harness.h"
#include "capture/TForm25.h"
#include "platform/posix/QtScreen.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class Quiet : public zepa::Feedback {
public:
    void beep() override {}
    void informationSound() override {}
    void hidePointer() override {}
    void showPointer() override {}
};

struct Figures {
    std::vector<double> ms;
    // `target` 0: a part of the figure above, with no target of its own.
    void print(const char* what, double target) {
        // The first run pays for what is done once per program: the shared-memory grab, glyphs.
        const double first = ms.front();
        std::sort(ms.begin(), ms.end());
        std::printf("%-48s median %7.2f ms  max %7.2f ms  first %7.2f ms  ", what,
                    ms[ms.size() / 2], ms.back(), first);
        if (target > 0)
            std::printf("(target under %.0f ms, %zu runs)\n", target, ms.size());
        else
            std::printf("(%zu runs)\n", ms.size());
    }
};

// A control of the board, by the object name its window gives it.
template <class T> T& control(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "the board has no control named %s\n", name);
        std::exit(1);
    }
    return *found;
}

double since(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    zepa::e2e::Xvfb display(QStringLiteral("1920x1080x24"));
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", display.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    zepa::QtScreen screen;
    Quiet feedback;
    zepa::TForm25 form(screen, feedback);

    Figures opening, grabbing;
    for (int i = 0; i < 15; ++i) {
        QElapsedTimer clock;
        clock.start();
        form.board.grabScreen();
        grabbing.ms.push_back(since(clock));
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) return 1;
        form.repaint();
        QCoreApplication::processEvents();
        opening.ms.push_back(since(clock));
        form.hide();
        QCoreApplication::processEvents();
    }
    opening.print("click to board shown (without the 10 ms timer)", 150);
    grabbing.print("  of which the grab", 0);

    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    control<QSpinBox>(form, "SpinEdit3").setValue(20);
    Figures stroke;
    QWidget& Image1 = control<QWidget>(form, "Image1");
    QWidget& Image3 = control<QWidget>(form, "Image3");
    QPoint at(200, 200);
    form.board.Image1MouseMove(at, false);
    for (int i = 0; i < 400; ++i) {
        const QPoint next(200 + (i * 37) % 1400, 200 + (i * 53) % 700);
        QElapsedTimer clock;
        clock.start();
        form.board.Image1MouseMove(next, true);
        Image1.repaint(form.board.takeDirty());
        stroke.ms.push_back(since(clock));
    }
    stroke.print("one freehand segment of width 20, shown", 4);

    control<QToolButton>(form, "SpeedButton10").click();
    QTest::mousePress(&Image1, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&Image1, QPoint(900, 700));
    QTest::mouseRelease(&Image1, Qt::LeftButton, {}, QPoint(900, 700));
    QTest::mouseClick(&Image1, Qt::LeftButton, {}, QPoint(300, 200));
    const QImage cutOut = form.board.Image3;
    if (cutOut.size() != QSize(800, 600) || !Image3.isVisible()) {
        std::fprintf(stderr, "the cut-out was not taken\n");
        return 1;
    }
    QAction& turnRight = control<QAction>(form, "N3");
    Figures turn;
    for (int i = 0; i < 30; ++i) {
        form.board.Image3 = cutOut;
        QElapsedTimer clock;
        clock.start();
        turnRight.trigger(); // shows the change through the event loop, as for a pupil
        Image3.repaint();
        QCoreApplication::processEvents();
        turn.ms.push_back(since(clock));
    }
    turn.print("30 degree turn of an 800 x 600 cut-out, shown", 30);
    return 0;
}
