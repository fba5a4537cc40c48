// One pupil of a class that acts at the same moment as all the others: the real logic of a
// click, without a browser or VUNO. Every pupil says it is ready, waits until the start file
// appears, acts, then writes what it got into its report file.
//
//   class_pupil newwork <save folder> <VUNO folder> <start file> <report file>
//     "new work"; VUNO would then open the work, and the pupil saves their own text into it.
//     Report: the work's Windows path, a tab, the bytes VUNO found in it (before the save).
//   class_pupil click <save folder> <VUNO folder> <start file> <report file>
//     "new work" alone, without the pupil's save (for counting its calls).
//   class_pupil fetch <address> <destination> <start file> <report file>
//     A link to a web project fetched into the save folder; the pupil's VUNO reads it.
//     Report: 1 or 0 (DLFLG), a tab, the bytes it read.
//
// Windows paths; ZEPA_DRIVES maps a share as in the program.

#include "fakes/FakePlatform.h"
#include "kernel/MainState.h"
#include "kernel/TextFiles.h"
#include "launcher/Openers.h"
#include "navigation/Downloads.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixFiles.h"
#include "platform/posix/QtTransfers.h"
#include "shell/SideBar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>

using namespace zepa;
using namespace zepa::testing;

namespace {

// VUNO, as far as a pupil's click reaches it: the work it was started with.
class StartedWork : public Openers {
public:
    void SHELLVUNOE(const QString&, const QString& F2) override { work = F2; }
    void EXE123(const QString&, const QString&) override {}
    void HIRAKU() override {}
    QString work;
};

// Says it is ready (its report's name + ".ready"), then waits for the whole class.
void waitForStart(const QString& startFile, const QString& reportFile) {
    QFile ready(reportFile + QStringLiteral(".ready"));
    if (!ready.open(QIODevice::WriteOnly)) std::exit(3);
    ready.close();
    while (!QFileInfo::exists(startFile))
        QThread::usleep(500);
}

void report(const QString& reportFile, const QByteArray& line) {
    QFile out(reportFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(line) != line.size()) std::exit(3);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: class_pupil newwork|fetch A B <start file> <report file>\n");
        return 2;
    }
    const QString& mode = args[1];
    const QString& startFile = args[4];
    const QString& reportFile = args[5];

    PosixFiles files{PathMapper::fromEnvironment()};
    IconvCodec ansi{"CP932"};
    FakeShell shell;
    FakeProcesses processes;
    QtTransfers transfers{files};
    FakeScreen screen;
    FakeClipboard clipboard;
    FakeDialogs dialogs;
    FakeFeedback feedback;
    FakeDesktop desktop;
    Platform platform{files,  ansi,      shell,   processes, transfers,
                      screen, clipboard, dialogs, feedback,  desktop};
    MainState state;
    TextFiles text{files, ansi};
    RecordingWindow window;
    StartedWork vuno;

    if (mode == QStringLiteral("newwork") || mode == QStringLiteral("click")) {
        state.ZEPAHOZON = args[2];
        state.VUNOEDIR = args[3];
        state.VUNOEXE = args[3] + QStringLiteral("\\vuno.exe");
        SideBar bar{state, text, platform, window, vuno};
        waitForStart(startFile, reportFile);
        bar.newWork();
        // The name is claimed on a worker; VUNO starts once its answer is back on this thread.
        QElapsedTimer waited;
        waited.start();
        while (vuno.work.isEmpty() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QByteArray found = files.readAll(vuno.work).value_or(QByteArray());
        // The pupil's own work, saved by VUNO into the file it opened.
        if (mode == QStringLiteral("newwork"))
            files.writeAll(vuno.work, QStringLiteral("work of %1").arg(vuno.work).toUtf8() + '|' +
                                          reportFile.toUtf8());
        report(reportFile, vuno.work.toUtf8() + '\t' + found);
        return 0;
    }
    if (mode == QStringLiteral("fetch")) {
        state.HOZON = QStringLiteral("作品");
        Downloads downloads{state, platform, window, text};
        const QString address = args[2];
        const QString destination = args[3];
        waitForStart(startFile, reportFile);
        downloads.CopyURL(address, destination, [&](bool stored) {
            const QByteArray found = files.readAll(destination).value_or(QByteArray());
            report(reportFile, QByteArray(stored && state.DLFLG == 1 ? "1" : "0") + '\t' + found);
            app.quit();
        });
        return app.exec();
    }
    return 2;
}
