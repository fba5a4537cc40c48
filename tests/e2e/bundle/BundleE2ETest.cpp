// The folder a school copies, made by scripts/make-bundle.sh, on a PC that has neither Qt nor
// a Japanese font: each run happens in a mount namespace of its own where every system Qt
// library is /dev/null, and Qt's folders and the system's Japanese fonts are empty.

#include "Harness.h"
#include "OwnProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#ifndef ZEPA_SOURCE_DIR
#error "ZEPA_SOURCE_DIR must name the source tree"
#endif
#ifndef ZEPA_BUILD_DIR
#error "ZEPA_BUILD_DIR must name the build tree"
#endif

using namespace zepa::e2e;

namespace {

const int kStartTimeout = 90000;
const QRgb kHeaderBlue = qRgb(0x3a, 0x7b, 0xd5);
const QRgb kWorkCard = qRgb(0xff, 0xe0, 0x8a);

QString u(const char* text) {
    return QString::fromUtf8(text);
}

QString run(const QString& program, const QStringList& args, int timeoutMs = 600000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(timeoutMs);
    const QString output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
               ? QString()
               : output + QStringLiteral("\n(failed: ") + program + QLatin1Char(')');
}

// "pid: file" for each Qt file a process maps from outside `bundle`; `helpers` counts the
// browser's helper processes among them.
QStringList qtFilesOutside(const QList<qint64>& pids, const QString& bundle, int* helpers) {
    static const QRegularExpression qtFile(QStringLiteral("libQt6|/qt6/|QtWebEngine|qtwebengine"));
    QStringList outside;
    *helpers = 0;
    for (qint64 pid : pids) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
                .symLinkTarget()
                .endsWith(QStringLiteral("/QtWebEngineProcess")))
            ++*helpers;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const qsizetype slash = line.indexOf(" /");
            if (slash < 0) continue;
            const QString file = QString::fromUtf8(line.mid(slash + 1));
            if (qtFile.match(file).hasMatch() && !file.startsWith(bundle + u'/'))
                outside << QStringLiteral("%1: %2").arg(pid).arg(file);
        }
    }
    outside.removeDuplicates();
    return outside;
}

QImage grab(const Screen& screen) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("screen.png"));
    return screen.screenshot(file) ? QImage(file).convertToFormat(QImage::Format_RGB32) : QImage();
}

// The page's header, found as the rows of `window` that are mostly header blue; empty before
// the page has been drawn.
QRect headerIn(const QImage& shot, const QRect& window) {
    QRect header;
    const QRect area = window.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int count = 0, left = area.right(), right = area.left();
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixel(x, y) == kHeaderBlue) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (count > area.width() / 2) header |= QRect(QPoint(left, y), QPoint(right, y));
    }
    return header;
}

// The share of differing pixels between two pictures of the header, seen at a quarter of
// their size: the same font drawn from another file of its family (a bold face made up from
// the regular one) matches, boxes in place of characters do not.
double difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) return 1;
    const QSize small = a.size() / 4;
    const QImage x = a.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage y = b.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const auto far = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                         std::abs(qBlue(p) - qBlue(q))}) > 64;
    };
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column)
            differing += far(x.pixel(column, row), y.pixel(column, row));
    return double(differing) / (double(x.width()) * x.height());
}

// The centre of the area of a colour in `window`.
QPoint centreOf(const QImage& shot, const QRect& window, QRgb colour) {
    QRect found;
    const QRect area = window.intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.pixel(x, y) == colour) found |= QRect(x, y, 1, 1);
    return found.center();
}

struct Bundle {
    QTemporaryDir dir;
    QString folder;   // the laid-out folder
    QString image;    // the DVD image
    QString imageAt;  // where the image is mounted
    QString problems; // what went wrong making or mounting it
};

class BundleE2E : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (geteuid() != 0) return;
        bundle = std::make_unique<Bundle>();
        bundle->folder = bundle->dir.filePath(QStringLiteral("ZEPA"));
        bundle->image = bundle->dir.filePath(QStringLiteral("ZEPA.iso"));
        bundle->imageAt = bundle->dir.filePath(QStringLiteral("dvd"));
        bundle->problems =
            run(QStringLiteral("bash"),
                {QStringLiteral(ZEPA_SOURCE_DIR "/scripts/make-bundle.sh"),
                 QStringLiteral("--image"), QStringLiteral("--no-archive"), QStringLiteral("--out"),
                 bundle->dir.path(), QStringLiteral("--build"), QStringLiteral(ZEPA_BUILD_DIR)});
        QDir().mkpath(bundle->imageAt);
        if (bundle->problems.isEmpty())
            bundle->problems = run(QStringLiteral("fuseiso"),
                                   {QStringLiteral("-n"), bundle->image, bundle->imageAt}, 60000);
        fontFolders = japaneseFontFolders();
    }
    static void TearDownTestSuite() {
        if (bundle) run(QStringLiteral("fusermount"), {QStringLiteral("-u"), bundle->imageAt});
        bundle.reset();
    }

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "masking the system's Qt needs root";
        ASSERT_TRUE(bundle->problems.isEmpty()) << bundle->problems.toStdString();
        ASSERT_TRUE(display.ok()) << "Xvfb did not start";
        vunoLog = layout.host(QStringLiteral("vuno.log"));
        qputenv("VUNO_TEST_LOG", vunoLog.toUtf8());
    }
    void TearDown() override {
        // VUNO outlives ZEPA by design; the runs of this test started each one there is.
        QFile log(vunoLog);
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray& line : log.readAll().split('\n'))
                if (line.startsWith("pid ")) signalOwn(line.mid(4).toLongLong(), SIGKILL, vunoLog);
        qunsetenv("VUNO_TEST_LOG");
    }

    // Waits for ZEPA's window and for its page's header to be drawn and still; the header's
    // picture, or a null one.
    QImage header(ProgramRun& zepa, quint32* window) {
        *window = screen.waitForWindow(u("作品"), kStartTimeout);
        if (*window == 0) return {};
        QImage last;
        waitFor(
            [&] {
                const QImage shot = grab(screen);
                const QRect place = headerIn(shot, screen.geometry(*window));
                const QImage now = place.height() > 20 ? shot.copy(place) : QImage();
                const bool still = !now.isNull() && now == last;
                last = now;
                return still || !zepa.running();
            },
            kStartTimeout);
        return last;
    }

    // The header as ZEPA draws it with the system's own Qt and fonts, from the demo material.
    const QImage& reference() {
        static QImage picture;
        if (!picture.isNull()) return picture;
        const QString folder = layout.host(QStringLiteral("system"));
        QDir().mkpath(folder);
        run(QStringLiteral("cp"),
            {QStringLiteral("-r"), QStringLiteral(ZEPA_SOURCE_DIR "/demo/."), folder});
        layout.program(QStringLiteral("system/zepa"));
        layout.program(QStringLiteral("system/VUNO/vuno.exe"),
                       builtProgram(QStringLiteral("vuno")));
        ProgramRun zepa(display, layout);
        zepa.start(folder + QStringLiteral("/zepa"), folder);
        quint32 window = 0;
        picture = header(zepa, &window);
        if (window) screen.closeWindow(window);
        zepa.waitForExit(20000);
        return picture;
    }

    // A whole classroom start from the copy of ZEPA at `program`: the start page with its
    // Japanese heading, a card opening VUNO at the size the settings give, and no Qt file
    // from outside `root` in any of their processes.
    void startsOnItsOwn(const QString& program, const QString& root, const QString& readOnly = {}) {
        const QImage expected = reference();
        ASSERT_FALSE(expected.isNull()) << "ZEPA with the system's Qt drew no header";
        ProgramRun zepa(display, layout);
        zepa.startWithoutSystemQt(program, fontFolders, readOnly);
        quint32 window = 0;
        const QImage drawn = header(zepa, &window);
        ASSERT_NE(window, 0u) << zepa.output().toStdString();
        ASSERT_FALSE(drawn.isNull()) << "no page; " << zepa.output().toStdString();
        EXPECT_LT(difference(drawn, expected), 0.01)
            << "the heading differs from the one drawn with the system's Japanese font";

        int helpers = 0;
        EXPECT_EQ(qtFilesOutside(processTree(zepa.pid()), root, &helpers), QStringList());
        // The PC's glvnd dispatcher is hidden: the bundle's own serves.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(zepa.pid()));
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(maps.readAll())
                        .contains(QStringLiteral("/runtime/lib/libOpenGL.so.0")));
        EXPECT_GE(helpers, 1) << "the browser's helper processes were not found";

        const QImage shot = grab(screen);
        const QPoint card = centreOf(shot, screen.geometry(window), kWorkCard);
        ASSERT_FALSE(card.isNull()) << "no work card on the page";
        screen.click(card.x(), card.y());
        const quint32 vuno = screen.waitForWindow(u("ほし.vnx"), kStartTimeout);
        ASSERT_NE(vuno, 0u) << "the card did not open VUNO; " << zepa.output().toStdString();
        EXPECT_TRUE(waitFor([&] { return screen.geometry(vuno).size() == QSize(800, 600); }, 20000))
            << "VUNO's window is " << screen.geometry(vuno).width() << "x"
            << screen.geometry(vuno).height();
        QFile log(vunoLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        for (const QByteArray& line : log.readAll().split('\n'))
            if (line.startsWith("pid ")) {
                EXPECT_EQ(qtFilesOutside({line.mid(4).toLongLong()}, root, &helpers),
                          QStringList());
            }

        ASSERT_TRUE(screen.closeWindow(window));
        ASSERT_TRUE(zepa.waitForExit(20000));
    }

    static std::unique_ptr<Bundle> bundle;
    static QString fontFolders;
    Xvfb display;
    Layout layout;
    Screen screen{display};
    QString vunoLog;
};

std::unique_ptr<Bundle> BundleE2E::bundle;
QString BundleE2E::fontFolders;

} // namespace

TEST_F(BundleE2E, StartsFromTheCopiedFolderWithNoQtAndNoJapaneseFontOnThePc) {
    startsOnItsOwn(bundle->folder + QStringLiteral("/zepa"), bundle->folder);
}

TEST_F(BundleE2E, StartsFromAReadOnlyMountOfTheFolder) {
    startsOnItsOwn(bundle->folder + QStringLiteral("/zepa"), bundle->folder, bundle->folder);
}

TEST_F(BundleE2E, StartsFromTheDvdImage) {
    ASSERT_TRUE(QFileInfo(bundle->imageAt + QStringLiteral("/index.html")).isFile())
        << "the material is not on the image";
    ASSERT_TRUE(QFileInfo(bundle->imageAt + QStringLiteral("/runtime/libexec/QtWebEngineProcess"))
                    .isExecutable())
        << "the image lost the execute bits";
    startsOnItsOwn(bundle->imageAt + QStringLiteral("/zepa"), bundle->imageAt);
}

// The guide travels with the program, and the check's report page, wherever it is written,
// links into the copy that lies beside the program, to sections that are there.
TEST_F(BundleE2E, TheChecksReportLinksIntoTheGuideTheFolderCarries) {
    const QString guide = bundle->folder + QStringLiteral("/docs/guide-ja.html");
    ASSERT_TRUE(QFileInfo(bundle->folder + QStringLiteral("/docs/guide-ja.md")).isFile());
    QFile page(guide);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << "no guide page in the folder";
    const QString text = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<table>"))) << "the guide's tables are tables";

    const QString report = layout.host(QStringLiteral("report.html"));
    EXPECT_EQ(run(bundle->folder + QStringLiteral("/zepa"),
                  {QStringLiteral("--check"), bundle->folder, QStringLiteral("--html"), report}),
              QString());
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(written.readAll());
    const QRegularExpression link(QStringLiteral("<a href=\"([^\"#]*)#([a-z-]+)\">"));
    int links = 0;
    for (auto it = link.globalMatch(html); it.hasNext(); ++links) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1), QUrl::fromLocalFile(guide).toString());
        EXPECT_TRUE(text.contains(QStringLiteral("<a id=\"%1\"></a>").arg(m.captured(2))))
            << "no section " << m.captured(2).toStdString();
    }
    EXPECT_GE(links, 10);
}

TEST_F(BundleE2E, WithoutTheBundledFontTheHeadingIsBoxes) {
    // What the comparison above tells apart: the PC's own configuration alone has no Japanese
    // font once the system's are hidden.
    const QImage expected = reference();
    ASSERT_FALSE(expected.isNull());
    qputenv("FONTCONFIG_FILE", "/etc/fonts/fonts.conf");
    ProgramRun zepa(display, layout);
    zepa.startWithoutSystemQt(bundle->folder + QStringLiteral("/zepa"), fontFolders);
    qunsetenv("FONTCONFIG_FILE");
    quint32 window = 0;
    const QImage drawn = header(zepa, &window);
    ASSERT_FALSE(drawn.isNull()) << zepa.output().toStdString();
    EXPECT_GT(difference(drawn, expected), 0.01);
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(zepa.waitForExit(20000));
}

TEST_F(BundleE2E, TheDesktopExportOfTheFolderStartsOnItsOwn) {
    // The material offers an export; the settings open that page first for this run.
    const QString settings = bundle->folder + u("/VUNO/ZEPAの設定.txt");
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    const auto restore = qScopeGuard([&] {
        QFile again(settings);
        if (again.open(QIODevice::WriteOnly)) again.write(original);
    });
    QByteArray changed = original;
    changed.replace("<OPEN1>index.html</OPEN1>",
                    QStringLiteral("<OPEN1>教材/みんな.html</OPEN1>").toUtf8());
    ASSERT_NE(changed, original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(changed);
    file.close();
    QFile page(bundle->folder + u("/教材/みんな.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(u("<!DOCTYPE html><html><body style=\"margin:0\"><a href=\"みんな$\">"
                 "<div style=\"width:2000px;height:2000px;background:#ffe08a\"></div></a>"
                 "</body></html>")
                   .toUtf8());
    page.close();

    ProgramRun zepa(display, layout);
    zepa.startWithoutSystemQt(bundle->folder + QStringLiteral("/zepa"), fontFolders);
    const quint32 window = screen.waitForWindow(u("作品"), kStartTimeout);
    ASSERT_NE(window, 0u) << zepa.output().toStdString();
    QPoint link;
    ASSERT_TRUE(waitFor(
        [&] {
            link = centreOf(grab(screen), screen.geometry(window), kWorkCard);
            return !link.isNull();
        },
        kStartTimeout));
    screen.click(link.x(), link.y());
    const quint32 question = screen.waitForWindowTitled(QStringLiteral("ZEPA"), 20000);
    ASSERT_NE(question, 0u);
    screen.pressKey(question, QStringLiteral("Return"));
    const QString desk = layout.home() + u("/Desktop/みんな");
    const QString exported = desk + u("/教材.exe");
    // The export ends with the program file's copy; the Qt is copied after it.
    ASSERT_TRUE(waitFor(
        [&] {
            return QFileInfo(desk + QStringLiteral("/qt.conf")).isFile() &&
                   !screen.windowsNamed(QString()).contains(question);
        },
        120000));
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(zepa.waitForExit(20000));
    ASSERT_TRUE(QFileInfo(exported).isExecutable());

    // Nothing of the original folder is used: it is out of sight as well.
    ProgramRun copy(display, layout);
    copy.startWithoutSystemQt(exported, fontFolders + u' ' + bundle->folder);
    const quint32 copied = screen.waitForWindow(u("教材\\作品"), kStartTimeout);
    ASSERT_NE(copied, 0u) << copy.output().toStdString();
    int helpers = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            qtFilesOutside(processTree(copy.pid()), desk, &helpers);
            return helpers > 0;
        },
        kStartTimeout));
    EXPECT_EQ(qtFilesOutside(processTree(copy.pid()), desk, &helpers), QStringList());
    ASSERT_TRUE(screen.closeWindow(copied, 60000)) << copy.output().toStdString() << [&] {
        screen.screenshot(QDir::tempPath() + QStringLiteral("/e2e_bundle-failure.png"));
        QStringList titles;
        for (quint32 id : screen.windowsNamed(QString()))
            titles << screen.title(id);
        return titles.join(QStringLiteral(" | ")).toStdString();
    }();
    ASSERT_TRUE(copy.waitForExit(20000));
}

TEST_F(BundleE2E, AHelperThatLostItsExecuteBitIsNamedInsteadOfAnEmptyWindow) {
    const QString helper = bundle->folder + QStringLiteral("/runtime/libexec/QtWebEngineProcess");
    const QFile::Permissions before = QFile::permissions(helper);
    const auto restore = qScopeGuard([&] { QFile::setPermissions(helper, before); });
    ASSERT_TRUE(QFile::setPermissions(helper, QFile::ReadOwner | QFile::ReadOther));

    ProgramRun zepa(display, layout);
    zepa.startWithoutSystemQt(bundle->folder + QStringLiteral("/zepa"), fontFolders);
    const quint32 box = screen.waitForWindowTitled(QStringLiteral("ZEPA"), kStartTimeout);
    ASSERT_NE(box, 0u) << zepa.output().toStdString();
    EXPECT_TRUE(screen.windowsNamed(u("作品")).isEmpty());
    screen.pressKey(box, QStringLiteral("Return"));
    ASSERT_TRUE(zepa.waitForExit(20000));
    EXPECT_NE(zepa.exitCode(), 0);
}

// A PC without one of the system libraries the program needs: the double-clicked program file
// names it in a window instead of ending unseen.
TEST_F(BundleE2E, AMissingSystemLibraryIsNamedInAWindow) {
    ProgramRun zepa(display, layout);
    zepa.startWithoutSystemQt(bundle->folder + QStringLiteral("/zepa"),
                              fontFolders + QStringLiteral(" /usr/lib/*/libGLX.so.0"));
    const quint32 box = screen.waitForWindowTitled(QStringLiteral("ZEPA"), kStartTimeout);
    ASSERT_NE(box, 0u) << zepa.output().toStdString();
    EXPECT_TRUE(screen.windowsNamed(u("作品")).isEmpty());
    QStringList shown;
    for (qint64 pid : processTree(zepa.pid())) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly)) shown << QString::fromUtf8(cmdline.readAll());
    }
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("ライブラリ libGLX.so.0 がありません")))
        << shown.join(u'\n').toStdString();
    EXPECT_TRUE(zepa.output().contains("libGLX.so.0")) << zepa.output().toStdString();
    // The teacher closes the box, and the program ends.
    ASSERT_TRUE(screen.closeWindow(box));
    ASSERT_TRUE(zepa.waitForExit(20000));
    EXPECT_NE(zepa.exitCode(), 0);
}
