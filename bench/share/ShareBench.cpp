// "New work" and a 5 MB fetch with the save folder on a real SMB share (smbd on 127.0.0.1,
// mounted through smbnetfs) and on a local folder: the times of the real logic, and the
// file-system calls each makes, from strace: all calls (strace -c -f) and those on the save
// folder's paths, each of which is a network round trip on the share.

#include "SambaShare.h"
#include "fakes/FakePlatform.h"
#include "fakes/QuietOpeners.h"
#include "fakes/ScriptedHttpServer.h"
#include "navigation/Downloads.h"
#include "platform/posix/QtTransfers.h"
#include "shell/SideBar.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zepa;
using namespace zepa::testing;

namespace {

const int kClicks = 20, kFetches = 5;
const qint64 kProjectBytes = 5LL * 1024 * 1024;

// With an even count this is the upper of the two middle values: 20 clicks give sorted index 10,
// the eleventh time, and 5 fetches give index 2. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double ms(const QElapsedTimer& clock) {
    return double(clock.nsecsElapsed()) / 1e6;
}

// Where the save folder lies: its Windows name for the logic and its host path.
struct Place {
    const char* name;
    QString windows;
    QString host;
};

struct Calls {
    int all = 0;    ///< every system call, as strace -c -f counts them
    int onPath = 0; ///< those naming a path (or a descriptor) below the place
};

// One pupil's action in a process of its own, under strace.
Calls traced(const QString& place, const QStringList& arguments, const QString& drives) {
    QTemporaryDir dir;
    const QString start = dir.filePath(QStringLiteral("start"));
    // Opening for writing creates the empty start file, so it exists before the pupil is launched.
    QFile(start).open(QIODevice::WriteOnly);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // strace hands its environment on to the pupil, which thus gets the same drive setting as this
    // process uses.
    environment.insert(QStringLiteral("ZEPA_DRIVES"), drives);
    const QString pupil = QCoreApplication::applicationDirPath() + QStringLiteral("/class_pupil");
    const QStringList pupilArguments =
        QStringList{pupil} + arguments + QStringList{start, dir.filePath(QStringLiteral("report"))};
    Calls calls;
    for (const bool summary : {true, false}) {
        QProcess strace;
        strace.setProcessEnvironment(environment);
        const QString out = dir.filePath(summary ? QStringLiteral("c") : QStringLiteral("y"));
        strace.start(QStringLiteral("strace"),
                     (summary ? QStringList{QStringLiteral("-c"), QStringLiteral("-f")}
                              : QStringList{QStringLiteral("-f"), QStringLiteral("-y")}) +
                         QStringList{QStringLiteral("-o"), out} + pupilArguments);
        strace.waitForFinished(120000);
        QFile file(out);
        file.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // The total line reads like "100.00 0.0123 6 2034 12 total"; once its runs of spaces
            // are reduced to one, field 3 holds the calls, here 2034.
            if (summary && line.trimmed().startsWith("100.00")) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                calls.all = fields.size() > 3 ? fields[3].toInt() : 0;
            }
            // Counts lines, so a call that names the place twice, such as a rename within it, adds
            // one.
            if (!summary && line.contains(place.toUtf8())) ++calls.onPath;
        }
    }
    return calls;
}

} // namespace

int main(int argc, char** argv) {
    clearProxyVariables();
    QCoreApplication app(argc, argv);
    SambaShare share;
    if (!share.failure().isEmpty()) {
        std::printf("no share: %s\n", qPrintable(share.failure()));
        return 1;
    }
    QTemporaryDir local;
    const QString drives = QStringLiteral("S=") + share.mounted();
    // A local path /tmp/abc becomes Z:\tmp\abc, the Windows form the logic works with.
    QString localWindows = QStringLiteral("Z:") + local.path();
    localWindows.replace(u'/', u'\\');
    const Place places[] = {{"local", localWindows, local.path()},
                            {"share", QStringLiteral("S:"), share.mounted()}};

    // The buffer starts uninitialized and the loop sets every byte: 7, 38, 69 and so on, repeating
    // after 256 bytes.
    QByteArray project(int(kProjectBytes), Qt::Uninitialized);
    for (int i = 0; i < project.size(); ++i)
        project[i] = char(i * 31 + 7);
    ScriptedHttpServer server;
    server.answer(QStringLiteral("/project.vnx"), ScriptedHttpServer::Answer::with(200, project));

    PosixFiles files{PathMapper::fromSetting(drives)};
    TestPlatform test;
    QtTransfers transfers(files);
    // Only the files and the transfers are real, the two parts being measured; the others come
    // from the test platform.
    Platform platform{files,       test.ansi,      test.shell,   test.processes, transfers,
                      test.screen, test.clipboard, test.dialogs, test.feedback,  test.desktop};
    TextFiles text(files, test.ansi);
    RecordingWindow window;
    QuietOpeners vuno;
    bool met = true;

    std::printf("%-6s %-28s %10s %10s %12s %14s\n", "where", "action", "median", "slowest",
                "process calls", "on its paths");
    for (const Place& place : places) {
        QDir().mkpath(place.host + QStringLiteral("/bench/VUNO"));
        QDir().mkpath(place.host + QStringLiteral("/bench/作品"));
        QFile templateFile(place.host + QStringLiteral("/bench/VUNO/NEW.vnx"));
        templateFile.open(QIODevice::WriteOnly);
        templateFile.write(QByteArray(4096, 'x'));
        // Closed by hand, as the object lives until the end of the round and newWork must find all
        // 4096 bytes on disk.
        templateFile.close();

        MainState state;
        // This folder ends in a backslash and VUNOEDIR does not: the fetch below appends its file
        // name directly, while the line for VUNOEXE adds its own separator.
        state.ZEPAHOZON = place.windows + QStringLiteral("\\bench\\作品\\");
        state.VUNOEDIR = place.windows + QStringLiteral("\\bench\\VUNO");
        state.VUNOEXE = state.VUNOEDIR + QStringLiteral("\\vuno.exe");
        state.HOZON = QStringLiteral("作品");
        SideBar bar{state, text, platform, window, vuno};
        std::vector<double> clicks;
        for (int i = 0; i < kClicks; ++i) {
            QElapsedTimer clock;
            clock.start();
            bar.newWork();
            clicks.push_back(ms(clock));
        }
        // The traced run is separate from the timed clicks, because strace slows down every call
        // it records.
        const Calls newWorkCalls =
            traced(place.host + QStringLiteral("/bench"),
                   {QStringLiteral("click"), state.ZEPAHOZON, state.VUNOEDIR}, drives);
        std::printf("%-6s %-28s %7.1f ms %7.1f ms %12d %14d\n", place.name,
                    "new work (click to VUNO)", median(clicks),
                    *std::max_element(clicks.begin(), clicks.end()), newWorkCalls.all,
                    newWorkCalls.onPath);
        // Only the share's median click decides the exit code, and it must be strictly below 100
        // ms; the local figures are there for comparison.
        if (QString::fromLatin1(place.name) == QStringLiteral("share"))
            met = met && median(clicks) < 100;

        Downloads downloads{state, platform, window, text};
        const QString dest = state.ZEPAHOZON + QStringLiteral("project.vnx");
        const QString hostDest = files.hostPath(dest);
        std::vector<double> fetches;
        for (int i = 0; i < kFetches; ++i) {
            // Removed before the clock starts, so every fetch creates the file anew and the
            // removal is not timed.
            QFile::remove(hostDest);
            bool finished = false;
            QElapsedTimer clock;
            clock.start();
            downloads.CopyURL(server.url(QStringLiteral("/project.vnx")), dest, [&](bool stored) {
                finished = true;
                if (!stored) std::printf("the fetch did not store the file\n");
            });
            // The callback writes to this round's locals by reference, so the round must not end
            // before it has run. Waiting for events sleeps between them instead of spinning.
            while (!finished)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            fetches.push_back(ms(clock));
            // A failed or short fetch is reported in the output but does not affect the exit code.
            if (QFileInfo(hostDest).size() != kProjectBytes) std::printf("wrong size fetched\n");
        }
        // The traced fetch, too, starts without a file at the destination.
        QFile::remove(hostDest);
        const Calls fetchCalls = traced(
            place.host + QStringLiteral("/bench"),
            {QStringLiteral("fetch"), server.url(QStringLiteral("/project.vnx")), dest}, drives);
        std::printf("%-6s %-28s %7.1f ms %7.1f ms %12d %14d\n", place.name, "5 MB fetch",
                    median(fetches), *std::max_element(fetches.begin(), fetches.end()),
                    fetchCalls.all, fetchCalls.onPath);
    }
    std::printf("target on the share: new work under 100 ms: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
