// CopyURL against curl on one large file from a local server, with the longest pause of the
// main thread's event loop meanwhile; then the desktop export's tree copy against cp -r.
// Prints the figures and the targets; exits 1 when a target is missed.

#include "fakes/FakePlatform.h"
#include "fakes/ScriptedHttpServer.h"
#include "navigation/Downloads.h"
#include "platform/posix/QtTransfers.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace zepa;
using namespace zepa::testing;

namespace {

const qint64 kFileBytes = 200LL * 1024 * 1024;
const int kFolders = 40, kFilesPerFolder = 50, kRuns = 5;
// The tree copies are short and meet the other programs' use of the same disk: more runs, and
// each run's own ratio, measured moments apart, beside the ratio of the medians.
const int kTreeRuns = 11;

// Sorts its own copy, so the caller's list keeps the order of the runs. The list must not be
// empty. With the odd run counts used here the middle is exact: index 2 of 5, index 5 of 11.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Writes the same 1 MiB pattern over and over and cuts the last write to what is left: 200 MiB
// takes 200 full writes, a 2000-byte page a single short one. The file is closed on return, so its
// data has left Qt's buffer before anyone reads it.
void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 31 + 7);
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
}

double seconds(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e9;
}

// The time covers curl's start and exit as well as the transfer. The old target goes first, so
// that the size check cannot pass on the file of an earlier run.
double curlSeconds(const QString& url, const QString& target) {
    QFile::remove(target);
    QElapsedTimer clock;
    clock.start();
    // This call blocks the thread without running its event loop, so the server behind `url` has
    // to answer without that loop.
    QProcess::execute(QStringLiteral("curl"),
                      {QStringLiteral("-s"), QStringLiteral("--noproxy"), QStringLiteral("*"),
                       QStringLiteral("-o"), target, url});
    const double taken = seconds(clock);
    if (QFileInfo(target).size() != kFileBytes) std::printf("curl did not fetch the file\n");
    return taken;
}

struct Fetch {
    double seconds = 0;
    double longestGapMs = 0;
};

// `dest` and `hostDest` name the same file, once as the Windows path CopyURL takes and once as the
// host path for Qt. CopyURL reports through a callback, so this function runs the event loop
// itself until the callback has come.
Fetch copyUrlSeconds(Downloads& downloads, const QString& url, const QString& dest,
                     const QString& hostDest) {
    QFile::remove(hostDest);
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceTick;
    double longest = 0;
    // A free loop ticks about every 10 ms, so the gap includes the timer's own period: a loop held
    // up for 60 ms shows a gap of about 60, not 50.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    ticks.start(10);
    sinceTick.start();
    downloads.CopyURL(url, dest, [&](bool stored) {
        finished = true;
        if (!stored) std::printf("CopyURL did not store the file\n");
    });
    // Sleeps between events; the 10 ms timer wakes it at the latest. If the callback has already
    // run inside CopyURL, the loop is skipped.
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Fetch fetch{seconds(clock), longest};
    ticks.stop();
    if (QFileInfo(hostDest).size() != kFileBytes) std::printf("wrong size from CopyURL\n");
    return fetch;
}

} // namespace

int main(int argc, char** argv) {
    clearProxyVariables();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Both parts run to the end even after a missed target; each only ands its result in, so an
    // early miss stays.
    bool met = true;

    // --- CopyURL against curl ------------------------------------------------------------
    writeFile(dir.filePath(QStringLiteral("served.bin")), kFileBytes);
    ScriptedHttpServer server;
    server.answer(QStringLiteral("/big.bin"),
                  ScriptedHttpServer::Answer::ofFile(dir.filePath(QStringLiteral("served.bin"))));
    TestPlatform test;
    QtTransfers transfers(test.files);
    Platform platform{test.files,  test.ansi,      test.shell,   test.processes, transfers,
                      test.screen, test.clipboard, test.dialogs, test.feedback,  test.desktop};
    MainState state;
    RecordingWindow window;
    TextFiles text(test.files, test.ansi);
    Downloads downloads(state, platform, window, text);
    const QString url = server.url(QStringLiteral("/big.bin"));
    const QString hostDest = dir.filePath(QStringLiteral("fetched.bin"));
    const QString dest = test.files.windowsPath(hostDest);

    std::vector<double> curlTimes, copyTimes, gaps;
    curlSeconds(url, dir.filePath(QStringLiteral("warm.bin"))); // both read a cached file
    QFile::remove(dir.filePath(QStringLiteral("warm.bin")));
    // The two take turns within each run, so a slow spell of the machine falls on both rather than
    // on one side's figures.
    for (int run = 0; run < kRuns; ++run) {
        curlTimes.push_back(curlSeconds(url, dir.filePath(QStringLiteral("curl.bin"))));
        const Fetch fetch = copyUrlSeconds(downloads, url, dest, hostDest);
        copyTimes.push_back(fetch.seconds);
        gaps.push_back(fetch.longestGapMs);
        std::printf("  run %d: curl %.3f s, CopyURL %.3f s, longest gap %.1f ms\n", run,
                    curlTimes.back(), fetch.seconds, fetch.longestGapMs);
    }
    QFile::remove(dir.filePath(QStringLiteral("curl.bin")));
    QFile::remove(hostDest);
    const double ratio = median(copyTimes) / median(curlTimes);
    // The worst pause of all runs counts here, not the median: one gap of 50 ms in a single run
    // misses the target.
    const double longestGap = *std::max_element(gaps.begin(), gaps.end());
    std::printf("200 MB from 127.0.0.1, median of %d runs\n", kRuns);
    std::printf("  curl -o       %8.3f s\n", median(curlTimes));
    std::printf("  CopyURL       %8.3f s   ratio %.2f (target <= 1.30)\n", median(copyTimes),
                ratio);
    std::printf("  longest gap between 10 ms ticks during CopyURL: %.1f ms (target < 50)\n",
                longestGap);
    met = met && ratio <= 1.3 && longestGap < 50;

    // --- tree copy against cp -r --------------------------------------------------------------
    const QString material = dir.filePath(QStringLiteral("教材"));
    // Makes 2000 small files of 2000 to 10999 bytes, the same sizes on every start: page0 has 2000
    // bytes, page10 has 2000 + 9770 % 9000 = 2770. The folder must exist first, since writeFile
    // creates none.
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = material + QStringLiteral("/単元%1").arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < kFilesPerFolder; ++i)
            writeFile(folder + QStringLiteral("/page%1.html").arg(i), 2000 + (i * 977) % 9000);
    }
    std::vector<double> cpTimes, treeTimes, ratios;
    for (int run = 0; run < kTreeRuns; ++run) {
        // Both targets must be new names: cp -r into an existing folder would put the copy inside
        // it, one level deeper.
        const QString cpTarget = dir.filePath(QStringLiteral("cp%1").arg(run));
        const QString treeTarget = dir.filePath(QStringLiteral("tree%1").arg(run));
        // Each starts on a disk with nothing left to write: the tree copy's flush would
        // otherwise write what cp -r left in the page cache, and cp -r the last run's removals.
        ::sync();
        QElapsedTimer clock;
        clock.start();
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), material, cpTarget});
        cpTimes.push_back(seconds(clock));
        ::sync();
        // Restarted after the sync, so that writing out cp's data is not charged to the tree copy.
        clock.restart();
        const TreeCopyResult result = test.files.copyTree(test.files.windowsPath(material),
                                                          test.files.windowsPath(treeTarget), {});
        treeTimes.push_back(seconds(clock));
        // Both times come from the same run, so a busy disk tends to slow both and largely cancels
        // out.
        ratios.push_back(treeTimes.back() / cpTimes.back());
        if (result.copied != kFolders * kFilesPerFolder || !result.failed.isEmpty())
            std::printf("the tree copy copied %d files\n", result.copied);
        QDir(cpTarget).removeRecursively();
        QDir(treeTarget).removeRecursively();
    }
    // This figure decides, and the ratio of the medians is only printed. They can differ: cp times
    // 1, 2, 4 and tree times 1.5, 2, 8 give run ratios 1.5, 1, 2 with median 1.5, while the
    // medians 2 and 2 give 1.0.
    const double treeRatio = median(ratios);
    std::printf("%d files in %d folders, median of %d runs\n", kFolders * kFilesPerFolder, kFolders,
                kTreeRuns);
    std::printf("  cp -r         %8.3f s\n", median(cpTimes));
    std::printf("  tree copy     %8.3f s   ratio of the medians %.2f, median ratio of a run %.2f "
                "(target <= 1.50)\n",
                median(treeTimes), median(treeTimes) / median(cpTimes), treeRatio);
    met = met && treeRatio <= 1.5;
    return met ? 0 : 1;
}
