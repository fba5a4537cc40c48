// The navigation filter's own cost, through the real browser page of the main window:
//  - the decision for links that need no transfer, asked as the browser asks it (median and
//    95th percentile of 2000 requests each);
//  - from the click on a local project link to the stand-in VUNO's process started (its start
//    as the kernel records it, to 10 ms), against the launcher's own time from its call to the
//    same moment (median of 20 starts each), and the filter's part: the two's difference
//    within each pair of starts, to the stand-in's main.
// The window is never shown; programs start for real, on a virtual display of the benchmark's
// own; every other effect goes to a fake.

#include "WindowBench.h"
#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/TestMainWindow.h"
#include "fakes/Widgets.h"
#include "platform/posix/QtShell.h"
#include "shell/GuardedApplication.h"
#include "shell/TForm1.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace zepa;
using namespace zepa::testing;

namespace {

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The browser's question, asked from outside the page as Chromium asks it.
struct BrowserSide : WebPage {
    using WebPage::acceptNavigationRequest;
};
bool ask(WebPage& page, const QUrl& url) {
    return (page.*(&BrowserSide::acceptNavigationRequest))(
        url, QWebEnginePage::NavigationTypeLinkClicked, true);
}

// Programs start for real; documents, folders and addresses open nowhere, so that the
// outside site's link never reaches a real browser.
class ProgramsOnlyShell : public Shell {
public:
    explicit ProgramsOnlyShell(const Files& files) : real_(files) {}
    bool open(const QString&, const QString&, const QString&) override { return true; }
    bool isProgram(const QString& target) const override { return real_.isProgram(target); }
    bool run(const QString& program, const QStringList& arguments, const QString& folder) override {
        return real_.run(program, arguments, folder);
    }

private:
    QtShell real_;
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// A time from the stand-in's log, 0 until it is there: "exec", its process start as the
// kernel records it, to 10 ms; "start", the first line of its main, to the nanosecond.
qint64 logged(const QString& log, const QByteArray& what) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(what + ' ')) return line.mid(what.size() + 1).toLongLong();
    return 0;
}

// Time from `at` to the stand-in's start, in ms; nothing when it did not start. The start is
// the middle of the kernel's 10 ms tick it fell in, so a start soon after `at` may come out a
// few ms before it.
std::optional<double> untilStarted(const QString& log, qint64 at) {
    QElapsedTimer clock;
    clock.start();
    while (logged(log, "exec") == 0 && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    const qint64 exec = logged(log, "exec");
    if (exec == 0) return std::nullopt;
    return double(exec - at) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // A display of its own, as the program has in a classroom: the browser's page and the
    // launcher run as they do for a pupil, whatever display this session has or lacks.
    const e2e::Xvfb display;
    if (!bench::useDisplay(display)) return 1;
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    GuardedApplication app(argc, argv);

    TempDir dir;
    TestPlatform test;
    ProgramsOnlyShell shell(test.files);
    Platform platform{test.files,  test.ansi,      shell,        test.processes, test.transfers,
                      test.screen, test.clipboard, test.dialogs, test.feedback,  test.desktop};
    dir.write(QStringLiteral("m/page.html"), "<p>page</p>");
    dir.write(QStringLiteral("m/project.vnx"), "FD 10");
    const QString vuno = dir.host(QStringLiteral("V/vuno"));
    QDir().mkpath(dir.host(QStringLiteral("V")));
    QFile::copy(QStringLiteral(ZEPA_BIN_DIR "/vuno"), vuno);
    const QString log = dir.host(QStringLiteral("vuno.log"));
    qputenv("VUNO_TEST_LOG", log.toUtf8());
    qputenv("VUNO_TEST", "exit"); // logs its start and ends: no window needed

    MainState state;
    state.HOZON = QStringLiteral("works");
    state.ZEPAHOZON = dir.win(QStringLiteral("save")) + QLatin1Char('\\');
    state.VUNOEXE = dir.win(QStringLiteral("V/vuno"));
    TextFiles text(test.files, test.ansi);
    TestMainWindow mainWindow(state, text, platform);
    TForm1& form = mainWindow.form;
    WebPage& page = *child<WebBrowser>(form, "WebBrowser1").webPage();
    // The links are a local page's: it must be shown first.
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    form.navigate(dir.win(QStringLiteral("m/page.html")));
    if (!loaded.wait(30000)) {
        std::fprintf(stderr, "the local page did not load\n");
        return 1;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("zepa.*.info=false"));

    const auto local = [&](const char* name) {
        return QUrl::fromLocalFile(dir.host(QStringLiteral("m/") + QLatin1String(name)));
    };
    struct Link {
        const char* what;
        QUrl url;
    } links[] = {
        {"local page (passes)", local("page.html")},
        {"web page (passes)", QUrl(QStringLiteral("http://127.0.0.1:9/page.html"))},
        {"missing local file (beeps)", local("missing.html")},
        {"outside site (queued)", QUrl(QStringLiteral("https://www.youtube.com/watch?v=1"))},
        {"local project (queued)", local("project.vnx")},
        {"web list (queued)",
         QUrl(QStringLiteral("http://127.0.0.1:9/p.html&&&a.txt&&&b.txt###list"))},
    };
    // The queued work of the measured requests goes to fakes, except the project's: VUNO is
    // left out of the decision's figures by pointing it nowhere.
    state.VUNOEXE = dir.win(QStringLiteral("V/none"));
    std::printf("navigation filter: decision inside the browser's request (2000 requests)\n");
    for (const Link& link : links) {
        std::vector<double> us;
        for (int i = 0; i < 2000; ++i) {
            const qint64 t0 = monotonicNs();
            (void)ask(page, link.url);
            us.push_back(double(monotonicNs() - t0) / 1e3);
            if (i % 100 == 99) drain();
        }
        drain();
        std::printf("  %-28s median %7.1f us   p95 %7.1f us   (target: median < 1000 us)\n",
                    link.what, percentile(us, 0.5), percentile(us, 0.95));
    }
    state.VUNOEXE = dir.win(QStringLiteral("V/vuno"));
    test.transfers.fetches.clear();

    // The filter's part is taken within each pair of starts, one right after the other: the
    // two medians come from different starts, and their difference was even negative.
    std::vector<double> click, launcher, filterPart;
    const QString project = dir.win(QStringLiteral("m/project.vnx"));
    for (int i = 0; i < 20; ++i) {
        QFile::remove(log);
        const qint64 t0 = monotonicNs();
        (void)ask(page, local("project.vnx"));
        const std::optional<double> byClick = untilStarted(log, t0);
        const qint64 clickToMain = logged(log, "start") - t0;
        drain();
        QFile::remove(log);
        const qint64 t1 = monotonicNs();
        mainWindow.openers.SHELLVUNOE(state.VUNOEXE, project);
        const std::optional<double> byLauncher = untilStarted(log, t1);
        const qint64 launcherToMain = logged(log, "start") - t1;
        drain();
        if (!byClick || !byLauncher) {
            std::fprintf(stderr, "the stand-in VUNO did not start every time\n");
            return 1;
        }
        click.push_back(*byClick);
        launcher.push_back(*byLauncher);
        // The stand-in's main, not its process start: the kernel's 10 ms steps would be as
        // large as the difference; the time from exec to main is the same on both sides.
        filterPart.push_back(double(clickToMain - launcherToMain) / 1e6);
    }
    const double clickMedian = percentile(click, 0.5), launcherMedian = percentile(launcher, 0.5);
    std::printf("click on a local project link to VUNO's process started (20 starts)\n");
    std::printf("  from the click           median %7.1f ms   p95 %7.1f ms\n", clickMedian,
                percentile(click, 0.95));
    std::printf("  launcher alone           median %7.1f ms   p95 %7.1f ms\n", launcherMedian,
                percentile(launcher, 0.95));
    std::printf("  the filter's part        median %7.1f ms   p95 %7.1f ms   (click minus launcher "
                "in each pair, to the stand-in's main; target: median < 100 ms)\n",
                percentile(filterPart, 0.5), percentile(filterPart, 0.95));
    return 0;
}
