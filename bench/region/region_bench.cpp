// Prints, on a 1920 x 1080 virtual display, how long the delayed capture takes from the end
// of its delay to the region window shown (the grab, the clipboard, the showing and its first
// paint), and how long a 1920 x 1080 region takes to be saved as a JPEG of quality 100 next
// to libjpeg-turbo's `cjpeg -quality 100` on the same pixels, in the same run.

#include "Harness.h"
#include "WindowBench.h"
#include "capture/RegionRules.h"
#include "capture/TForm14.h"
#include "capture/TForm25.h"
#include "platform/posix/PosixPlatform.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using zepa::bench::control;

// Sorts its own copy, so the caller's times keep the order of the runs. With an odd count the
// middle one is exact: 15 runs give index 7, 11 give index 5. The list must hold at least one
// time.
double median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Calls `seen` for every event of kind `type` that reaches the object it watches.
class Watch : public QObject {
public:
    Watch(QEvent::Type type, std::function<void()> seen) : type_(type), seen_(std::move(seen)) {}

protected:
    // The callback runs before the watched object handles the event, and returning false lets the
    // event go on to it, so watching swallows neither the timer's timeout nor the paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_) seen_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

// A screen's worth of what pupils capture: gradients, shapes, text and some noise.
QImage screenLike(QSize size) {
    // Three bytes a pixel in the order red, green, blue: the noise below reaches a pixel at 3 * x,
    // and the rows go into the PPM unconverted.
    QImage picture(size, QImage::Format_RGB888);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(0, 51, 102));
    sky.setColorAt(1, QColor(255, 204, 0));
    p.fillRect(picture.rect(), sky);
    // The fixed seed draws the same shapes and noise in every run, so the JPEG sizes and times of
    // two runs can be compared.
    QRandomGenerator random(14);
    for (int i = 0; i < 300; ++i) {
        p.setBrush(QColor::fromRgb(random.generate() | 0xff000000u));
        p.setPen(QPen(QColor::fromRgb(random.generate()), 1 + random.bounded(4)));
        const QRect r(random.bounded(size.width()), random.bounded(size.height()),
                      20 + random.bounded(200), 20 + random.bounded(150));
        if (i % 2)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    p.setPen(Qt::black);
    for (int y = 20; y < size.height(); y += 24)
        p.drawText(10, y,
                   QStringLiteral("REPEAT 4 [FD 100 RT 90] かめを うごかして しかくを かく ") +
                       QString::number(y));
    // Painting has to be over before the pixel bytes are changed directly.
    p.end();
    // One change for every twenty pixels, 103680 at 1920 x 1080. Each flips some of the low six
    // bits of one colour channel, so a value moves by at most 63; a random 0 leaves the pixel as
    // it was.
    for (int i = 0; i < size.width() * size.height() / 20; ++i) {
        uchar* pixel =
            picture.scanLine(random.bounded(size.height())) + 3 * random.bounded(size.width());
        pixel[random.bounded(3)] ^= uchar(random.bounded(64));
    }
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    // The display must be up and chosen before QApplication is constructed, because that is when
    // Qt connects to it.
    zepa::e2e::Xvfb display(QStringLiteral("1920x1080x24"));
    if (!zepa::bench::useDisplay(display)) return 1;
    QApplication app(argc, argv);
    zepa::PosixPlatform posix;
    zepa::Platform& real = posix.platform();
    zepa::bench::QuietFeedback quiet;
    // Everything is the real platform's except the feedback, for which the quiet one stands in;
    // the board is given the same quiet object.
    zepa::Platform platform{real.files,     real.ansi,   real.shell,     real.processes,
                            real.transfers, real.screen, real.clipboard, real.dialogs,
                            quiet,          real.desktop};
    zepa::TForm25 board(platform.screen, quiet);
    zepa::TForm14 region(platform);
    board.setRegionWindow(&region);

    // The delay ends when the board's timer event arrives; the window is shown once its
    // first paint has been handed to the display.
    QElapsedTimer clock;
    std::vector<double> shown;
    // start() also restarts a running clock, so each round is measured from its own timer event.
    // The filter sees that event before the timer emits its timeout, so all the work the timeout
    // sets off is counted.
    Watch delayEnd(QEvent::Timer, [&] { clock.start(); });
    control<QTimer>(board, "Timer1").installEventFilter(&delayEnd);
    bool painted = false;
    // Only the first paint of a round counts; the flag turns later ones away until the loop clears
    // it. The filter runs before Image1 has painted, so reading the clock is put off with a zero
    // timer until control is back in the event loop. Accepting the region window there ends its
    // part of the round.
    Watch paint(QEvent::Paint, [&] {
        if (painted) return;
        painted = true;
        QTimer::singleShot(0, &region, [&] {
            shown.push_back(double(clock.nsecsElapsed()) / 1e6);
            region.accept();
        });
    });
    control<QWidget>(region, "Image1").installEventFilter(&paint);
    for (int i = 0; i < 15; ++i) {
        board.board.grabScreen();
        board.show();
        if (!QTest::qWaitForWindowExposed(&board)) return 1;
        // Cleared before the action is triggered, so that the next paint of Image1 is taken as
        // this round's.
        painted = false;
        control<QAction>(board, "N14").trigger();
        QElapsedTimer limit;
        limit.start();
        // A round is over when the board is no longer visible. If it still is after 10 seconds,
        // the program gives up with exit code 1 rather than print figures from an incomplete
        // series.
        while (board.isVisible() && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (board.isVisible()) {
            std::fprintf(stderr, "the delayed capture did not end\n");
            return 1;
        }
    }
    // The first round is printed apart from the median, since it can include work that later
    // rounds find already done.
    const double first = shown.front();
    std::printf("%-52s median %7.2f ms  max %7.2f ms  first %7.2f ms  (target under 120 ms, "
                "%zu runs)\n",
                "end of the delay to the region window shown", median(shown),
                *std::max_element(shown.begin(), shown.end()), first, shown.size());

    // The save: HCOPY's encoder and the seam's write, against cjpeg reading the same pixels.
    QTemporaryDir folder;
    const QImage picture = screenLike(QSize(1920, 1080));
    const QString ppm = folder.filePath(QStringLiteral("region.ppm"));
    {
        // The block closes the file, and so flushes it, before cjpeg reads it. The header's size
        // is written out by hand and must match the picture's. Rows are written one at a time,
        // 1920 * 3 = 5760 bytes each, because a QImage row may in general end in padding.
        QFile file(ppm);
        file.open(QIODevice::WriteOnly);
        file.write("P6\n1920 1080\n255\n");
        for (int y = 0; y < picture.height(); ++y)
            file.write(reinterpret_cast<const char*>(picture.constScanLine(y)), 1920 * 3);
    }
    // The platform's file functions take a Windows name, while cjpeg, started directly, takes the
    // host path.
    const QString ours = platform.files.windowsPath(folder.filePath(QStringLiteral("ours.jpg")));
    const QString theirs = folder.filePath(QStringLiteral("cjpeg.jpg"));
    std::vector<double> saving, cjpeg;
    qint64 ourSize = 0, theirSize = 0;
    // Both savers take turns in one loop, so a change in the machine's load falls on both series
    // alike.
    for (int i = 0; i < 11; ++i) {
        QElapsedTimer save;
        save.start();
        const QByteArray bytes = zepa::encodePicture(picture, zepa::PictureFormat::Jpeg);
        if (bytes.isEmpty() || !platform.files.writeAll(ours, bytes)) {
            std::fprintf(stderr, "the JPEG was not written\n");
            return 1;
        }
        saving.push_back(double(save.nsecsElapsed()) / 1e6);
        ourSize = bytes.size();

        // This time covers starting the process, reading the PPM, encoding and writing the file,
        // whereas ours covers encoding and writing only.
        QElapsedTimer run;
        run.start();
        QProcess process;
        process.start(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("100"),
                                                QStringLiteral("-outfile"), theirs, ppm});
        // waitForFinished is also false when the program could not be started, so a missing cjpeg
        // ends here as well as one that takes over 30 seconds.
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            std::fprintf(stderr, "cjpeg did not run (libjpeg-turbo-progs)\n");
            return 1;
        }
        cjpeg.push_back(double(run.nsecsElapsed()) / 1e6);
        theirSize = QFile(theirs).size();
    }
    std::printf("%-52s median %7.2f ms  (%lld bytes)\n", "1920 x 1080 region saved as JPEG q100",
                median(saving), static_cast<long long>(ourSize));
    std::printf("%-52s median %7.2f ms  (%lld bytes)\n", "cjpeg -quality 100, same pixels",
                median(cjpeg), static_cast<long long>(theirSize));
    // The ratio is that of the two medians: 60 ms against 50 ms gives 1.20. The targets are only
    // printed; missing one does not change the exit code.
    std::printf("%-52s %7.2f  (target at most 1.2)\n", "ratio", median(saving) / median(cjpeg));
    return 0;
}
