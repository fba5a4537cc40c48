// The folder a school copies (scripts/make-bundle.sh) against ZEPA on the system's Qt:
//  - start to the first page's load event, in turns, from the bundle and from a laid-out
//    folder with the system's Qt, both showing the demo's start page;
//  - the bytes read from the medium until that page, for the plain folder (an ext4 file
//    system) and for the DVD image of scripts/make-image.sh, each on a loop device of its own
//    that is set up afresh for every run, so that nothing of it is cached; the PC has no Qt
//    and no Japanese font (both masked), as in a classroom;
//  - the size of the runtime.
//   bench_bundle [pairs] [cold runs per medium]
// Needs root (loop devices, mounts).
#include "Harness.h"
#include "LoadTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <unistd.h>

using namespace zepa::e2e;
using zepa::bench::displayStarted;
using zepa::bench::inTurns;
using zepa::bench::median;
using zepa::bench::PairedTimes;
using zepa::bench::settle;
using zepa::bench::spread;
using zepa::bench::timeToLoad;

namespace {

QTextStream out(stdout);

// Runs a command; its standard output, or ends the benchmark when it fails.
QString must(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(600000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        out << program << " " << args.join(u' ') << " failed:\n"
            << QString::fromLocal8Bit(process.readAllStandardError()) << "\n";
        out.flush();
        std::exit(1);
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

qint64 folderBytes(const QString& folder, int* files) {
    qint64 bytes = 0;
    *files = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
        ++*files;
    }
    return bytes;
}

QString megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB (%2 MiB)")
        .arg(double(bytes) / 1e6, 0, 'f', 1)
        .arg(double(bytes) / 1048576.0, 0, 'f', 1);
}

// Sectors of 512 bytes read from a block device so far.
qint64 sectorsRead(const QString& device) {
    QFile stat(QStringLiteral("/sys/block/%1/stat").arg(QFileInfo(device).fileName()));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QStringList fields = QString::fromLatin1(stat.readAll()).split(u' ', Qt::SkipEmptyParts);
    return fields.size() > 2 ? fields[2].toLongLong() : -1;
}

// The demo's start page, reporting its load event to `beaconUrl`.
void addBeacon(const QString& page, const QString& beaconUrl) {
    QFile file(page);
    file.open(QIODevice::ReadOnly);
    QByteArray html = file.readAll();
    file.close();
    html.replace("</body>", QStringLiteral("<script>window.addEventListener('load', function () {"
                                           " new Image().src = '%1'; });</script></body>")
                                .arg(beaconUrl)
                                .toUtf8());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(html);
}

// Bytes read from `image` (a file system image) until the first page of ZEPA on it, mounted
// by the kernel or, for an ISO 9660 image, by fuseiso (the kernel here may have no iso9660).
// The device reads ahead 128 KiB, as Linux does for a USB stick or a DVD drive; a loop device
// inherits far more from the disk its file lies on.
qint64 coldStartBytes(const Xvfb& display, const Layout& layout, HttpServer& server,
                      const QString& image, const QString& beacon) {
    const QString device =
        must(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                         QStringLiteral("--read-only"), image});
    QFile readAhead(
        QStringLiteral("/sys/block/%1/queue/read_ahead_kb").arg(QFileInfo(device).fileName()));
    if (readAhead.open(QIODevice::WriteOnly)) readAhead.write("128");
    readAhead.close();
    const QString mountPoint = layout.host(QStringLiteral("medium"));
    QDir().mkpath(mountPoint);
    const bool iso = image.endsWith(QStringLiteral(".iso"));
    if (iso)
        must(QStringLiteral("fuseiso"), {QStringLiteral("-n"), device, mountPoint});
    else
        must(QStringLiteral("mount"),
             {QStringLiteral("-o"), QStringLiteral("ro"), device, mountPoint});
    const qint64 before = sectorsRead(device);
    qint64 bytes = -1;
    {
        ProgramRun run(display, layout);
        const int seen = int(server.requests().count(beacon));
        run.startWithoutSystemQt(mountPoint + QStringLiteral("/zepa"), japaneseFontFolders());
        if (waitFor([&] { return server.requests().count(beacon) > seen; }, 120000))
            bytes = (sectorsRead(device) - before) * 512;
    }
    // The ended program's helpers may hold their files open for a moment longer.
    const QString unmount = iso ? QStringLiteral("fusermount") : QStringLiteral("umount");
    const QStringList args =
        iso ? QStringList{QStringLiteral("-u"), mountPoint} : QStringList{mountPoint};
    waitFor([&] { return QProcess::execute(unmount, args) == 0; }, 20000);
    must(QStringLiteral("losetup"), {QStringLiteral("-d"), device});
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const int coldRuns = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 3;
    if (geteuid() != 0) {
        out << "bench_bundle needs root for its loop devices and mounts\n";
        return 1;
    }
    Xvfb display;
    if (!displayStarted(display, out)) return 1;
    HttpServer server;
    Layout layout;
    const QString beacon = QStringLiteral("/beacon/loaded");

    const QString dist = layout.host(QStringLiteral("dist"));
    must(QStringLiteral("bash"), {QStringLiteral(ZEPA_SOURCE_DIR "/scripts/make-bundle.sh"),
                                  QStringLiteral("--no-archive"), QStringLiteral("--out"), dist,
                                  QStringLiteral("--build"), QStringLiteral(ZEPA_BUILD_DIR)});
    const QString bundle = dist + QStringLiteral("/ZEPA");
    addBeacon(bundle + QStringLiteral("/index.html"), server.url(beacon));

    int files = 0;
    const qint64 runtime = folderBytes(bundle + QStringLiteral("/runtime"), &files);
    int fontFiles = 0;
    const qint64 fonts = folderBytes(bundle + QStringLiteral("/runtime/fonts"), &fontFiles);
    constexpr qint64 kRuntimeLimit = 240'000'000;
    out << "runtime: " << megabytes(runtime) << " in " << files << " files, of which the font "
        << megabytes(fonts) << " (target: at most " << megabytes(kRuntimeLimit) << ": "
        << (runtime <= kRuntimeLimit ? "met" : "not met") << ")\n";
    out.flush();

    // The same material beside the program built on the system's Qt.
    const QString system = layout.host(QStringLiteral("system"));
    QDir().mkpath(system);
    must(QStringLiteral("cp"),
         {QStringLiteral("-r"), QStringLiteral(ZEPA_SOURCE_DIR "/demo/."), system});
    layout.program(QStringLiteral("system/zepa"));
    layout.program(QStringLiteral("system/VUNO/vuno.exe"), builtProgram(QStringLiteral("vuno")));
    addBeacon(system + QStringLiteral("/index.html"), server.url(beacon));

    const auto timeOf = [&](const QString& folder) {
        return timeToLoad(display, layout, server, folder + QStringLiteral("/zepa"), {}, folder,
                          beacon);
    };
    // One unmeasured run of each warms the disk cache, fontconfig's cache and Chromium's files.
    timeOf(system);
    settle();
    timeOf(bundle);
    settle();
    PairedTimes pairs;
    for (int i = 0; i < rounds; ++i) {
        const std::vector<double> times =
            inTurns({[&] { return timeOf(system); }, [&] { return timeOf(bundle); }});
        if (times[0] < 0 || times[1] < 0) {
            out << "round " << i + 1 << ": a page never loaded\n";
            return 1;
        }
        out << pairs.add(QStringLiteral("system Qt"), times[0], QStringLiteral("bundle"), times[1])
            << "\n";
        out.flush();
    }
    out << QStringLiteral("start to load event, median of %1 pairs in turns: system Qt %2 ms, "
                          "bundle %3 ms\n")
               .arg(rounds)
               .arg(median(pairs.first), 0, 'f', 1)
               .arg(median(pairs.second), 0, 'f', 1);
    out << QStringLiteral("ratio bundle / system Qt per pair: %1 (target: median at most 1.05)\n")
               .arg(spread(pairs.ratios));
    out.flush();

    // The media: the plain folder on ext4 (a stick) and the DVD image.
    const QString ext4 = layout.host(QStringLiteral("ZEPA.ext4"));
    const QString iso = layout.host(QStringLiteral("ZEPA.iso"));
    int ignored = 0;
    const qint64 room = folderBytes(bundle, &ignored) * 5 / 4 + 64 * 1024 * 1024;
    must(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(room), ext4});
    must(QStringLiteral("mkfs.ext4"),
         {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-d"), bundle, ext4});
    must(QStringLiteral("bash"),
         {QStringLiteral(ZEPA_SOURCE_DIR "/scripts/make-image.sh"), bundle, iso});
    // The classroom PC has neither Qt nor a Japanese font of its own.
    for (const auto& [name, image] :
         {std::pair{QStringLiteral("plain folder (ext4)"), ext4},
          std::pair{QStringLiteral("DVD image (ISO 9660, zisofs)"), iso}}) {
        QStringList runs;
        for (int i = 0; i < coldRuns; ++i) {
            const qint64 bytes = coldStartBytes(display, layout, server, image, beacon);
            runs << (bytes < 0 ? QStringLiteral("no page") : megabytes(bytes));
            settle();
        }
        out << "read from the " << name
            << " until the first page, each run cold: " << runs.join(QStringLiteral(", "))
            << " (target for the image: at most 120 MB)\n";
        out.flush();
    }
    return 0;
}
