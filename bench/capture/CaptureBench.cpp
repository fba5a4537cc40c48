/*
 * Times ZEPA's bitmap transforms and its thumbnail sheet against OpenCV, ImageMagick's montage and
 * Pillow. main first compares one enlargement with a reference result, then registers the
 * benchmarks under names that pair each ZEPA run with its yardstick. RecordingReporter keeps the
 * measured seconds under those names, and compare looks them up afterwards to print ratios against
 * targets. The thumbnail benchmark times its three contestants itself and hands its figures over
 * as counters instead. The transforms share one generated picture, and the sheet uses a set of
 * JPEG files made on first use.
 */
#include "bitmap/BitmapTransforms.h"
#include "fakes/ReferenceBitmaps.h"
#include "kernel/TextFiles.h"
#include "launcher/ShapeLibrary.h"
#include "platform/PathMapper.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixFiles.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using namespace zepa;

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kPhotos = 60, kPhotoWidth = 4000, kPhotoHeight = 3000;

// A screen-sized picture with edges, gradients and noise, in both libraries' layouts.
const QImage& screenPicture() {
    // Built once, with a fixed seed, so every benchmark and every run of the program works on the
    // same pixels.
    static const QImage picture = [] {
        QImage image(kWidth, kHeight, Bitmap24Format);
        QRandomGenerator random(7);
        for (int y = 0; y < kHeight; ++y) {
            TRGBStr* row = rowOf(image, y);
            for (int x = 0; x < kWidth; ++x) {
                // n lies between 0 and 31, and the masks wrap the sums at 256: at x = 1919 the
                // first value can reach 239 + 31 = 270, which is stored as 14.
                const int n = int(random.bounded(32));
                row[x] = {std::uint8_t((x / 8 + n) & 255), std::uint8_t((y / 4 + 2 * n) & 255),
                          std::uint8_t(((x ^ y) + n) & 255)};
            }
        }
        return image;
    }();
    return picture;
}

cv::Mat asMat(const QImage& image) {
    // The Mat borrows the image's memory, so the image must outlive it and the Mat may serve only
    // as a source. The row length is passed along because QImage pads rows to a multiple of four
    // bytes: 50 pixels of 3 bytes take 150 bytes, but the row occupies 152.
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine()));
}

void ZepaResize(benchmark::State& state) {
    const QImage& source = screenPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            BitmapResize_Bilinear(source, int(state.range(0)), int(state.range(1))));
}

void OpenCvResize(benchmark::State& state) {
    const cv::Mat source = asMat(screenPicture());
    // Kept outside the loop, so cv::resize allocates it in the first iteration and reuses the
    // memory afterwards.
    cv::Mat result;
    for (auto _ : state) {
        cv::resize(source, result, cv::Size(int(state.range(0)), int(state.range(1))), 0, 0,
                   cv::INTER_LINEAR);
        benchmark::DoNotOptimize(result.data);
    }
}

constexpr double kAngle = 30;

void ZepaRotate(benchmark::State& state) {
    for (auto _ : state) {
        // Rotate changes its argument, so each iteration has to start from the unturned picture;
        // otherwise the bounding box would grow from turn to turn. The assignment itself only
        // shares the pixels and copies none.
        QImage picture = screenPicture();
        Rotate(picture, kAngle);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void OpenCvRotate(benchmark::State& state) {
    const cv::Mat source = asMat(screenPicture());
    // The same bounding box and the same inverse mapping as the program's turn.
    const double ra = kAngle * 0.017453292519943295769;
    const double c = std::cos(ra), s = std::sin(ra);
    const double xs[4] = {0, kWidth - 1.0, kWidth - 1.0, 0},
                 ys[4] = {0, 0, kHeight - 1.0, kHeight - 1.0};
    // The extremes start at the opposite ends of the range, so the first corner replaces all four.
    int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (int i = 0; i < 4; ++i) {
        // Each corner is turned and rounded by adding 0.5 and cutting off the fraction. The corner
        // (1919, 1079) gets y = 959.5 + 934.44, which becomes 1894; with the top at 0 the result
        // is 1895 rows high.
        const int px = int(std::trunc(c * xs[i] - s * ys[i] + 0.5));
        const int py = int(std::trunc(s * xs[i] + c * ys[i] + 0.5));
        left = std::min(left, px), right = std::max(right, px);
        top = std::min(top, py), bottom = std::max(bottom, py);
    }
    // The matrix leads from a pixel of the result back to the source: shift by (left, top), then
    // turn by -ra. Multiplying the shift out gives the third column, for example left * ic - top *
    // is for x.
    const double ic = std::cos(-ra), is = std::sin(-ra);
    const cv::Mat toSource =
        (cv::Mat_<double>(2, 3) << ic, -is, left * ic - top * is, is, ic, left * is + top * ic);
    cv::Mat result;
    for (auto _ : state) {
        // WARP_INVERSE_MAP tells OpenCV that the matrix already points from result to source;
        // without it OpenCV would invert the matrix first. INTER_NEAREST takes one source pixel
        // without blending, and the scalar fills the corners that the turned picture leaves
        // uncovered.
        cv::warpAffine(source, result, toSource, cv::Size(right - left + 1, bottom - top + 1),
                       cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar(240, 251, 255));
        benchmark::DoNotOptimize(result.data);
    }
}

void ZepaSayu(benchmark::State& state) {
    // The deep copy is made before the timing starts and keeps the shared picture unchanged for
    // the other benchmarks. Each iteration then works on the result of the one before.
    QImage picture = screenPicture().copy();
    for (auto _ : state) {
        SAYU(picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void ZepaJouge(benchmark::State& state) {
    QImage picture = screenPicture().copy();
    for (auto _ : state) {
        JOUGE(picture);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void OpenCvFlip(benchmark::State& state) {
    const cv::Mat source = asMat(screenPicture());
    cv::Mat result;
    for (auto _ : state) {
        // The flip code comes from the registered argument: 1 mirrors left and right, 0 mirrors
        // top and bottom.
        cv::flip(source, result, int(state.range(0)));
        benchmark::DoNotOptimize(result.data);
    }
}

// Sixty photograph-sized JPEG files, made once: smooth light, some texture and sensor noise.
struct PhotoLibrary {
    // Deletes the folder with all photographs and sheets when the library object is destroyed at
    // the end of the program.
    QTemporaryDir root;
    QString folder;     // host path of the library folder
    QString vunoFolder; // Windows path of VUNO's folder
    QStringList photos;

    PhotoLibrary() {
        folder = root.path() + QStringLiteral("/VUNO/Graphics/Shape");
        QDir().mkpath(folder);
        // The library builder takes a Windows path, so "/tmp/a/VUNO" is handed over as
        // "Z:\tmp\a\VUNO". This depends on the default PathMapper of the benchmark below resolving
        // drive Z: to the root of the host.
        vunoFolder = QStringLiteral("Z:") + root.path() + QStringLiteral("/VUNO");
        vunoFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // The numbers are padded to two digits, photo01.jpg to photo60.jpg, so that order by name
        // is also order by number.
        for (int i = 0; i < kPhotos; ++i)
            photos << folder + QStringLiteral("/photo%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
        // Two threads share the encoding, one taking the even indexes and the other the odd ones.
        // The list of names is complete before they start, and both are joined before the
        // constructor ends, so nobody meets a half-written set.
        std::vector<std::thread> makers;
        for (int t = 0; t < 2; ++t)
            makers.emplace_back([this, t] {
                for (int i = t; i < kPhotos; i += 2)
                    makePhoto(photos[i], i);
            });
        for (std::thread& maker : makers)
            maker.join();
    }

    static void makePhoto(const QString& path, int seed) {
        QImage photo(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
        QRandomGenerator random{quint32(seed)};
        const double phase = seed * 0.7;
        // Red depends only on the column and green only on the row, so 7000 sines and cosines,
        // computed ahead, serve all 12 million pixels.
        std::vector<int> red(kPhotoWidth), green(kPhotoHeight);
        for (int x = 0; x < kPhotoWidth; ++x)
            red[x] = int(128 + 100 * std::sin(x / 300.0 + phase));
        for (int y = 0; y < kPhotoHeight; ++y)
            green[y] = int(128 + 90 * std::cos(y / 250.0 - phase));
        for (int y = 0; y < kPhotoHeight; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < kPhotoWidth; ++x) {
                // The noise runs from -12 to 11. Red stays within 16 to 239 and green within 26 to
                // 229, but blue starts from 0 to 255 and can leave the byte range, so its clamp
                // does real work: 0 - 12 becomes 0.
                const int n = int(random.bounded(24)) - 12;
                const int b = (x + y + seed * 40) / 30 % 256 + n;
                row[x] = qRgb(std::clamp(red[x] + n, 0, 255), std::clamp(green[y] + n, 0, 255),
                              std::clamp(b, 0, 255));
            }
        }
        photo.save(path, "JPEG", 90);
    }
};

PhotoLibrary& photoLibrary() {
    // The photographs are made at the first call, so a run that leaves out the library benchmark
    // does not pay for them.
    static PhotoLibrary library;
    return library;
}

// Takes its values as a copy because it sorts them, while the caller's lists keep the order of the
// turns. An even count gives the mean of the middle two, so 4, 1, 3, 2 yields 2.5; an empty list
// gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Pillow's reduced-scale decode and resize of the same files, timed inside the interpreter so
// that its start-up does not count against it.
const char* const kPillowScript = R"(
import sys, time
from PIL import Image
start = time.perf_counter()
for path in sys.argv[1:]:
    with Image.open(path) as picture:
        picture.draft('RGB', (100, 72))
        picture.convert('RGB').resize((50, 36), Image.BILINEAR)
print(time.perf_counter() - start)
)";

// The builder, montage and Pillow take turns on the same sixty files, so that whatever else
// the machine does meanwhile weighs on all three alike; each turn gives one ratio per peer.
// Both peers decode at an eighth of the size, which ZEPA's exact thumbnails cannot.
void LibraryAgainstPeers(benchmark::State& state) {
    // Looked up before photoLibrary() is called, so a machine without montage is told at once and
    // not after sixty photographs have been encoded.
    const QString montage = QStandardPaths::findExecutable(QStringLiteral("montage"));
    if (montage.isEmpty()) {
        state.SkipWithError("ImageMagick's montage is not installed");
        return;
    }
    // Debian's own interpreter, where python3-pil puts Pillow.
    const QString python = QStringLiteral("/usr/bin/python3");
    PhotoLibrary& library = photoLibrary();
    PosixFiles files{PathMapper()};
    IconvCodec ansi("CP932");
    TextFiles text(files, ansi);
    // A tile of 50 x 36 with 10 pixels at each side and 17 above and below makes a cell of 70 x
    // 70. The "!" forces that size whatever the photograph's proportions.
    const QStringList arguments =
        QStringList{QStringLiteral("-define"), QStringLiteral("jpeg:size=100x72")} +
        library.photos +
        QStringList{QStringLiteral("-tile"), QStringLiteral("3x"), QStringLiteral("-geometry"),
                    QStringLiteral("50x36!+10+17"),
                    library.root.path() + QStringLiteral("/montage.bmp")};
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, montaged, pillowed, toMontage, toPillow;
    for (auto _ : state) {
        // With the sheet of the turn before still in place, the height test after the loop could
        // not tell whether the last turn built one.
        QFile::remove(library.folder + QStringLiteral("/thumb.bmp"));
        const auto start = Clock::now();
        ShapeLibrary(files, text).VNSHAPE(library.vunoFolder);
        const auto built = Clock::now();
        QProcess process;
        process.start(montage, arguments);
        // -1 waits without a limit; the default would give up after 30 seconds. The time taken for
        // montage includes starting its process.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("montage failed");
            return;
        }
        const auto done = Clock::now();
        QProcess pillow;
        pillow.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(kPillowScript)} +
                                 library.photos);
        bool parsed = false;
        // parsed stays false when Python does not finish, when it exits with an error and when its
        // output is no number, so the one test below covers all three.
        const double pillowSeconds =
            pillow.waitForFinished(-1) && pillow.exitCode() == 0
                ? pillow.readAllStandardOutput().trimmed().toDouble(&parsed)
                : 0;
        if (!parsed) {
            state.SkipWithError("Pillow failed (is python3-pil installed?)");
            return;
        }
        ours.push_back(std::chrono::duration<double>(built - start).count());
        montaged.push_back(std::chrono::duration<double>(done - built).count());
        pillowed.push_back(pillowSeconds);
        toMontage.push_back(ours.back() / montaged.back());
        toPillow.push_back(ours.back() / pillowed.back());
        // The benchmark is registered with manual time, so only ZEPA's own part of the turn counts
        // as the iteration; the peers' times travel in the counters.
        state.SetIterationTime(ours.back());
    }
    // A missing or unreadable sheet loads as a null image of height 0 and fails here as well as
    // one with the wrong number of rows; 70 * 21 asks for 1470 pixels.
    if (QImage(library.folder + QStringLiteral("/thumb.bmp")).height() != 70 * 21) {
        state.SkipWithError("the sheet was not built");
        return;
    }
    state.counters["zepa_ms"] = median(ours) * 1e3;
    state.counters["montage_ms"] = median(montaged) * 1e3;
    state.counters["pillow_ms"] = median(pillowed) * 1e3;
    // The median of the ratios of single turns, not the ratio of the medians: times of 2, 3, 4
    // against 4, 12, 5 give 0.5, 0.25 and 0.8, so 0.5 is reported, where the medians alone would
    // give 3 / 5 = 0.6.
    state.counters["ratio_montage"] = median(toMontage);
    state.counters["ratio_pillow"] = median(toPillow);
    // main finds these by adding "_min" and "_max" to the name of the ratio, so the spelling has
    // to match.
    state.counters["ratio_montage_min"] = *std::min_element(toMontage.begin(), toMontage.end());
    state.counters["ratio_montage_max"] = *std::max_element(toMontage.begin(), toMontage.end());
    state.counters["ratio_pillow_min"] = *std::min_element(toPillow.begin(), toPillow.end());
    state.counters["ratio_pillow_max"] = *std::max_element(toPillow.begin(), toPillow.end());
}

// Collects every run's time per iteration, for the comparisons printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Called by the benchmark library as results come in. The base class still prints its table; a
    // run that ended in an error leaves no entry here, which later reads as "not measured".
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred) {
                // The adjusted time is per iteration and in the run's own unit, so it is divided
                // back to seconds: 2.5 ms / 1000 = 0.0025. Runs in different units become
                // comparable this way.
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                // Counters are stored without the name of their benchmark, so a second benchmark
                // using the same counter name would overwrite these.
                for (const auto& [name, counter] : run.counters)
                    counters[name] = counter.value;
            }
    }
    std::map<std::string, double> seconds, counters;
};

// Both names must be exactly those the benchmark library reports, arguments included. A name that
// was filtered out or failed is reported and skipped.
void compare(const RecordingReporter& reporter, const char* what, const std::string& ours,
             const std::string& theirs, double target, bool strictlyFaster = false) {
    const auto a = reporter.seconds.find(ours), b = reporter.seconds.find(theirs);
    if (a == reporter.seconds.end() || b == reporter.seconds.end()) {
        std::printf("%s: not measured\n", what);
        return;
    }
    const double ratio = a->second / b->second;
    // A ratio of exactly 1.00 meets a target of 1.0 normally, but not when ZEPA has to be strictly
    // faster.
    const bool met = strictlyFaster ? ratio < target : ratio <= target;
    // Microseconds where milliseconds would hide the difference.
    const bool small = b->second < 1e-3;
    // The yardstick's time sets the unit for both figures, so they can be read side by side:
    // 0.0004 s prints as 400 us.
    const double scale = small ? 1e6 : 1e3;
    const char* unit = small ? "us" : "ms";
    std::printf("%s: ZEPA %.3f %s, yardstick %.3f %s, ratio %.2f (target %s %.2f): %s\n", what,
                a->second * scale, unit, b->second * scale, unit, ratio,
                strictlyFaster ? "<" : "<=", target, met ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the program run without a display, unless the caller has chosen
    // another one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Keeps OpenCV to one thread, so that its times do not depend on the number of cores.
    cv::setNumThreads(1);

    const QImage& source = screenPicture();
    // A difference is only printed; the measurements go on and the exit status stays the same.
    const bool identical = BitmapResize_Bilinear(source, 5760, 3240) ==
                           zepa::testing::referenceResize(source, 5760, 3240);
    std::printf("resize 1920x1080 to 5760x3240 bit-identical to the plain formula: %s\n",
                identical ? "yes" : "NO");
    std::printf("OpenCV %s, single-threaded (%d thread)\n", CV_VERSION, cv::getNumThreads());

    // The library appends the arguments to the name, so this run is reported as
    // "resize_up/zepa/5760/3240", the key that compare is given below.
    benchmark::RegisterBenchmark("resize_up/zepa", ZepaResize)
        ->Args({5760, 3240})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resize_up/opencv", OpenCvResize)
        ->Args({5760, 3240})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("resize_down/zepa", ZepaResize)
        ->Args({50, 36})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("resize_down/opencv", OpenCvResize)
        ->Args({50, 36})
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("rotate30/zepa", ZepaRotate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rotate30/opencv", OpenCvRotate)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sayu/zepa", ZepaSayu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sayu/opencv_flip", OpenCvFlip)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jouge/zepa", ZepaJouge)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("jouge/opencv_flip", OpenCvFlip)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond);
    // A fixed seven turns, since each one runs all three contestants over sixty files. The odd
    // count makes the median ratio one that was really measured.
    benchmark::RegisterBenchmark("library60/zepa_montage_pillow", LibraryAgainstPeers)
        ->Iterations(7)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

    // Takes the library's own options out of the arguments; a filter given there can leave
    // benchmarks out of the comparisons.
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    compare(reporter, "resize 1920x1080 to 5760x3240 vs cv::resize", "resize_up/zepa/5760/3240",
            "resize_up/opencv/5760/3240", 1.5);
    compare(reporter, "resize 1920x1080 to 50x36 vs cv::resize", "resize_down/zepa/50/36",
            "resize_down/opencv/50/36", 2.0);
    compare(reporter, "rotate 1920x1080 by 30 degrees vs cv::warpAffine", "rotate30/zepa",
            "rotate30/opencv", 1.5);
    compare(reporter, "SAYU 1920x1080 vs cv::flip", "sayu/zepa", "sayu/opencv_flip/1", 1.0, true);
    compare(reporter, "JOUGE 1920x1080 vs cv::flip", "jouge/zepa", "jouge/opencv_flip/0", 1.0,
            true);
    // The counters are set together after the last turn, so the presence of one vouches for the
    // others, and the at() calls below, which throw on a missing key, find theirs.
    if (reporter.counters.count("ratio_pillow")) {
        const auto& c = reporter.counters;
        const auto line = [&](const char* peer, const char* key, const char* ms, double target) {
            const double ratio = c.at(key);
            std::printf("library of 60 photographs 4000x3000 vs %s: ZEPA %.1f ms, yardstick %.1f "
                        "ms (medians of the turns), ratio %.2f (median; min %.2f, max %.2f; "
                        "target <= %.2f): %s\n",
                        peer, c.at("zepa_ms"), c.at(ms), ratio, c.at(std::string(key) + "_min"),
                        c.at(std::string(key) + "_max"), target,
                        ratio <= target ? "met" : "NOT MET");
        };
        line("montage -define jpeg:size", "ratio_montage", "montage_ms", 0.5);
        line("Pillow draft()", "ratio_pillow", "pillow_ms", 0.6);
    } else {
        std::printf("library of 60 photographs 4000x3000: not measured\n");
    }
    benchmark::Shutdown();
    return 0;
}
