// `zepa --check` over generated material of 500 pages and 5,000 links: every page links to
// ten others of every kind the filter knows (pages, works, material, programs, manifests,
// lists, outside sites, web pages and a missing file now and then). The built program runs
// as a teacher would run it, without a display, on a local folder and with the material on
// a real SMB share (smbd on 127.0.0.1, mounted through smbnetfs), where every file-system
// call is a round trip to the server. The figures: the median of five runs, and the calls
// that name a path of the material (strace -f -y), per link.

#include "SambaShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Page numbers run from 0 to 499, and the links in pageText wrap by this value, so every page link
// meets a file written by main.
const int kPages = 500;
// Used for the printed total alone, so it must equal the number of link calls in pageText: 500 *
// 10 gives 5000.
const int kLinksPerPage = 10;
// Odd, so that the sorted times have a true middle: 5 / 2 is index 2, the third of five.
const int kRuns = 5;

// Creates the parent folders first, since QFile does not, and ends the whole benchmark with code 2
// on a failed open or short write, so no figure comes from partial material.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
}

// The text depends on n alone, so each start of the benchmark measures the same pages.
QByteArray pageText(int n) {
    QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>p</title></head>"
                      "<body>\n";
    const auto link = [&body](const QByteArray& href, const QByteArray& text) {
        body += "<p><a href=\"" + href + "\">" + text + "</a></p>\n";
    };
    const QByteArray next = QByteArray::number((n + 1) % kPages);
    // 7 shares no factor with 500, so each page is the target of exactly one such link; page 100
    // gives 703 % 500, page 203.
    const QByteArray other = QByteArray::number((n * 7 + 3) % kPages);
    link("p" + next + ".html", "つぎ");
    link("../pages/p" + other + ".html#top", "ほか");
    // The moduli 50 and 20 here and below must match the counts of w and s files that main writes.
    link("../works/w" + QByteArray::number(n % 50) + ".vnx", "さくひん");
    link("../works/s" + QByteArray::number(n % 20) + ".wav", "おと");
    link("../works/tool.exe+" + QByteArray::number(n), "どうぐ");
    link("../works/add.css", "ふやす");
    link("http://127.0.0.1:9/l.txt&&&a.txt&&&b.txt###list", "いちらん");
    link("https://www.youtube.com/watch?v=" + QByteArray::number(n), "どうが");
    link("https://example.org/" + QByteArray::number(n), "ウェブ");
    // Pages 0, 25, 50 and so on, 20 in all, link to a file that is never written. The others
    // differ from the file on disk in case: page 26 asks for W26.VNX where w26.vnx exists.
    link(n % 25 == 0 ? "../works/missing.vnx" : "../works/W" + QByteArray::number(n % 50) + ".VNX",
         "もうひとつ");
    return body + "</body></html>\n";
}

// Lays the material out below `root`.
void generate(const QString& root) {
    QDir().mkpath(root + QStringLiteral("/VUNO/Graphics"));
    QFile::copy(QStringLiteral(ZEPA_BIN_DIR "/vuno"), root + QStringLiteral("/VUNO/vuno.exe"));
    QFile::setPermissions(root + QStringLiteral("/VUNO/vuno.exe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(root + QStringLiteral("/VUNO/ZEPAの設定.txt"),
          "\xEF\xBB\xBF<TATE>600</TATE><YOKO>800</YOKO><OPEN1>pages/p0.html</OPEN1>"
          "<NAME>作品</NAME>");
    write(root + QStringLiteral("/VUNO/NEW.vnx"), "new");
    for (int i = 0; i < 50; ++i)
        write(root + QStringLiteral("/works/w%1.vnx").arg(i), "work");
    for (int i = 0; i < 20; ++i)
        write(root + QStringLiteral("/works/s%1.wav").arg(i), "RIFF");
    write(root + QStringLiteral("/works/tool.exe"), "MZ");
    write(root + QStringLiteral("/works/a.txt"), "a");
    write(root + QStringLiteral("/works/add.css"), "a.txt#Graphics&");
    for (int n = 0; n < kPages; ++n)
        write(root + QStringLiteral("/pages/p%1.html").arg(n), pageText(n));
}

// The share as the school's PCs name it, for ZEPA_DRIVES: the mount's own path holds
// "127.0.0.1:PORT", a colon that no Windows name may hold.
QString drives;

QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!drives.isEmpty()) env.insert(QStringLiteral("ZEPA_DRIVES"), drives);
    return env;
}

struct Timing {
    std::vector<qint64> times;
    QByteArray summary; ///< the report's summary lines
};

Timing timed(const QString& root) {
    Timing timing;
    for (int run = 0; run < kRuns; ++run) {
        QProcess check;
        check.setProcessEnvironment(withoutDisplay());
        QElapsedTimer clock;
        clock.start();
        check.start(QStringLiteral(ZEPA_BIN_DIR "/zepa"), {QStringLiteral("--check"), root});
        check.waitForFinished(300000);
        timing.times.push_back(clock.elapsed());
        const QByteArray out = check.readAllStandardOutput();
        timing.summary = out.mid(out.indexOf("調べたもの"));
        timing.summary.truncate(timing.summary.indexOf("\nスクリプト"));
    }
    std::ranges::sort(timing.times);
    return timing;
}

// The system calls of one run that name a path below `root`, by name.
std::map<QByteArray, int> callsOn(const QString& root) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("trace"));
    QProcess strace;
    strace.setProcessEnvironment(withoutDisplay());
    strace.start(QStringLiteral("strace"),
                 {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-o"), out,
                  QStringLiteral(ZEPA_BIN_DIR "/zepa"), QStringLiteral("--check"), root});
    strace.waitForFinished(600000);
    QFile file(out);
    std::map<QByteArray, int> calls;
    if (!file.open(QIODevice::ReadOnly)) return calls;
    const QByteArray place = root.toUtf8();
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.contains(place)) continue;
        // "1234  name(args) = result": the name follows the pid.
        const QByteArray call = line.mid(line.indexOf(' ')).trimmed();
        ++calls[call.left(call.indexOf('('))];
    }
    return calls;
}

void print(const char* where, const Timing& timing, double targetMs) {
    std::printf("%s: median %lld ms, fastest %lld ms, slowest %lld ms (target < %.0f ms)\n", where,
                static_cast<long long>(timing.times[timing.times.size() / 2]),
                static_cast<long long>(timing.times.front()),
                static_cast<long long>(timing.times.back()), targetMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int links = kPages * kLinksPerPage;
    std::printf("material: %d pages, %d links\n", kPages, links);

    QTemporaryDir dir;
    generate(dir.path());
    const Timing local = timed(dir.path());
    std::printf("report:\n%s\n", local.summary.constData());
    print("local folder", local, 2000);

    zepa::testing::SambaShare share;
    if (!share.failure().isEmpty()) {
        std::printf("no share: %s\n", qPrintable(share.failure()));
        return 1;
    }
    drives = share.driveSetting(QStringLiteral("\\\\school\\material"));
    const QString root = share.mounted() + QStringLiteral("/material");
    generate(root);
    const Timing onShare = timed(root);
    if (onShare.summary != local.summary) {
        std::printf("the report on the share differs:\n%s\n", onShare.summary.constData());
        return 1;
    }
    print("SMB share", onShare, 2000);
    int total = 0;
    QByteArray names;
    for (const auto& [name, count] : callsOn(root)) {
        total += count;
        names += " " + name + " " + QByteArray::number(count);
    }
    std::printf("file-system calls on the share: %d, %.2f per link (target <= 1):%s\n", total,
                double(total) / links, names.constData());
    return 0;
}
