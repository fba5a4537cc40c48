// Time from process start to the first page's load event, ZEPA run from a real SMB share
// (smbd on 127.0.0.1 through smbnetfs, reached as drive S:) against the same folder on a local
// disk, alternating on one virtual display; then one start of each under strace: every call
// (strace -c -f) and the calls on the folder's paths, each a round trip on the share.
//   bench_share_startup [rounds]
#include "Harness.h"
#include "LoadTiming.h"
#include "SambaShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

using namespace zepa::e2e;
using zepa::bench::displayStarted;
using zepa::bench::median;
using zepa::bench::waitForLoad;
using zepa::testing::SambaShare;

namespace {

struct Folder {
    QString host;    ///< where the copy lies
    QString windows; ///< how ZEPA names it, for the window's title
    QString drives;  ///< ZEPA_DRIVES
};

// Lays out a flat copy: the program, VUNO's folder and a start page that reports its load.
void layOut(const QString& folder, const QString& beaconUrl) {
    QDir().mkpath(folder + QStringLiteral("/VUNO"));
    for (const auto& [from, to] :
         {std::pair{builtProgram(QStringLiteral("zepa")), QStringLiteral("/zepa")},
          std::pair{builtProgram(QStringLiteral("vuno")), QStringLiteral("/VUNO/vuno.exe")}}) {
        QFile::copy(from, folder + to);
        QFile::setPermissions(folder + to, QFile::permissions(folder + to) | QFile::ExeOwner);
    }
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    put(QStringLiteral("/VUNO/ZEPAの設定.txt"),
        "\xEF\xBB\xBF" + QStringLiteral("<TATE>720</TATE><YOKO>1024</YOKO><OPEN1>index.html"
                                        "</OPEN1><NAME>作品</NAME>")
                             .toUtf8());
    put(QStringLiteral("/VUNO/Vuno.ini"), "Hiragana");
    put(QStringLiteral("/VUNO/NEW.vnx"), "; new work\r\n");
    put(QStringLiteral("/index.html"),
        QStringLiteral("<!DOCTYPE html><html><body><p>start</p><script>"
                       "window.addEventListener('load', function () { new Image().src = '%1'; });"
                       "</script></body></html>")
            .arg(beaconUrl)
            .toUtf8());
}

// Starts ZEPA from `folder` (through strace when `trace` names its output) and returns the
// milliseconds until the start page's load event; closes the window again.
double start(const Xvfb& display, const Layout& layout, HttpServer& server, const Folder& folder,
             const QString& beacon, const QStringList& trace = {}) {
    ProgramRun run(display, layout);
    run.setDrives(folder.drives);
    const int before = int(server.requests().count(beacon));
    QElapsedTimer clock;
    clock.start();
    const QString zepa = folder.host + QStringLiteral("/zepa");
    if (trace.isEmpty())
        run.start(zepa, folder.host);
    else
        run.start(QStringLiteral("strace"), folder.host, trace + QStringList{zepa});
    const double taken = waitForLoad(server, beacon, before, clock);
    Screen screen{display};
    const quint32 window = screen.waitForWindow(folder.windows + QStringLiteral("\\作品\\"), 20000);
    if (window != 0) screen.closeWindow(window);
    run.waitForExit(90000);
    return taken;
}

// strace's two counts of one start: every call, and those that name the folder.
std::pair<int, int> calls(const Xvfb& display, const Layout& layout, HttpServer& server,
                          const Folder& folder, const QString& beacon) {
    QTemporaryDir dir;
    const QString summary = dir.filePath(QStringLiteral("c")),
                  lines = dir.filePath(QStringLiteral("y"));
    start(display, layout, server, folder, beacon,
          {QStringLiteral("-c"), QStringLiteral("-f"), QStringLiteral("-o"), summary});
    start(display, layout, server, folder, beacon,
          {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), lines});
    int all = 0, onPath = 0;
    QFile c(summary);
    c.open(QIODevice::ReadOnly);
    for (const QByteArray& line : c.readAll().split('\n'))
        if (line.trimmed().startsWith("100.00"))
            all = line.simplified().split(' ').value(3).toInt();
    QFile y(lines);
    y.open(QIODevice::ReadOnly);
    for (const QByteArray& line : y.readAll().split('\n'))
        onPath += line.contains(folder.host.toUtf8()) ? 1 : 0;
    return {all, onPath};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    SambaShare share;
    if (!share.failure().isEmpty()) {
        out << "no share: " << share.failure() << "\n";
        return 1;
    }
    Xvfb display;
    if (!displayStarted(display, out)) return 1;
    HttpServer server;
    Layout layout;
    const QString beacon = QStringLiteral("/beacon/loaded");
    QString localWindows = QStringLiteral("Z:") + layout.host(QStringLiteral("P"));
    localWindows.replace(u'/', u'\\');
    const Folder local{layout.host(QStringLiteral("P")), localWindows, QString()};
    const Folder onShare{share.mounted() + QStringLiteral("/P"), QStringLiteral("S:\\P"),
                         QStringLiteral("S=") + share.mounted()};
    layOut(local.host, server.url(beacon));
    layOut(onShare.host, server.url(beacon));

    // One unmeasured start of each warms the caches.
    start(display, layout, server, local, beacon);
    start(display, layout, server, onShare, beacon);
    std::vector<double> localTimes, shareTimes;
    for (int i = 0; i < rounds; ++i) {
        const double l = start(display, layout, server, local, beacon);
        const double s = start(display, layout, server, onShare, beacon);
        if (l < 0 || s < 0) {
            out << "round " << i + 1 << ": a page never loaded\n";
            return 1;
        }
        localTimes.push_back(l);
        shareTimes.push_back(s);
        out << QStringLiteral("round %1: local %2 ms, share %3 ms\n")
                   .arg(i + 1)
                   .arg(l, 0, 'f', 1)
                   .arg(s, 0, 'f', 1);
        out.flush();
    }
    const double ratio = median(shareTimes) / median(localTimes);
    out << QStringLiteral("start to the first page's load, median of %1: local %2 ms, share %3 ms,"
                          " ratio %4 (target: at most 1.30)\n")
               .arg(rounds)
               .arg(median(localTimes), 0, 'f', 1)
               .arg(median(shareTimes), 0, 'f', 1)
               .arg(ratio, 0, 'f', 3);
    for (const Folder* folder : {&local, &onShare}) {
        const auto [all, onPath] = calls(display, layout, server, *folder, beacon);
        out << QStringLiteral("%1: %2 calls in all its processes, %3 on the folder's paths\n")
                   .arg(folder == &local ? QStringLiteral("local") : QStringLiteral("share"))
                   .arg(all)
                   .arg(onPath);
    }
    return ratio <= 1.3 ? 0 : 1;
}
