// `zepa --check` over generated material of 500 pages and 5,000 links: every page links to
// ten others of every kind the filter knows (pages, works, material, programs, manifests,
// lists, outside sites, web pages and a missing file now and then). The built program runs
// as a teacher would run it, without a display; the figure is the median of five runs.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/VUNO/Graphics"));
    // The folder must exist by now, because QFile::copy does not create it.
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

    std::vector<qint64> times;
    QByteArray summary;
    // Every run is a new process over the same tree; the summary printed at the end is the last
    // run's.
    for (int run = 0; run < kRuns; ++run) {
        QProcess check;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        check.setProcessEnvironment(env);
        QElapsedTimer clock;
        // Started before the process, so its launch counts in the figure.
        clock.start();
        check.start(QStringLiteral(ZEPA_BIN_DIR "/zepa"), {QStringLiteral("--check"), root});
        check.waitForFinished(120000);
        times.push_back(clock.elapsed());
        const QByteArray out = check.readAllStandardOutput();
        summary = out.mid(out.indexOf("ページ "));
        summary.truncate(summary.indexOf('\n'));
    }
    // The median, fastest and slowest below are read by position and need this order.
    std::ranges::sort(times);
    std::printf("material: %d pages, %d links\n", kPages, kPages * kLinksPerPage);
    std::printf("report: %s\n", summary.constData());
    std::printf(
        "zepa --check: median %lld ms, fastest %lld ms, slowest %lld ms (target < 2000 ms)\n",
        static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.front()),
        static_cast<long long>(times.back()));
    return 0;
}
