#include "app/BundledRuntime.h"
#include "app/CheckMain.h"
#include "capture/TForm14.h"
#include "capture/TForm25.h"
#include "kernel/MainState.h"
#include "launcher/ShapeLibrary.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/QtTranslation.h"
#include "platform/posix/SessionEnd.h"
#include "roster/TForm4.h"
#include "roster/TForm5.h"
#include "shell/GuardedApplication.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"

#include <QMessageBox>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <unistd.h>

namespace {

// The windows besides the main one, wired to each other; none is shown yet.
struct OtherWindows {
    OtherWindows(zepa::TForm1& Form1, zepa::MainState& state, zepa::TextFiles& text,
                 zepa::Platform& platform)
        : Form25(platform.screen, platform.feedback, &Form1), Form14(platform, &Form1),
          Form2(platform.feedback, &Form1), Form4(state, text, platform, &Form1),
          Form5(platform.feedback, &Form1) {
        Form4.setMessageWindow(&Form5);
        Form25.setRegionWindow(&Form14);
        Form25.tell = [&platform](const QString& text) { platform.dialogs.message(text); };
        Form14.capture.openDialogFolder = [&Form1] { return Form1.openDialogFolder(); };
    }
    zepa::TForm25 Form25;
    zepa::TForm14 Form14;
    zepa::TForm2 Form2;
    zepa::TForm4 Form4;
    zepa::TForm5 Form5;
};

} // namespace

// The program proper; the starter beside it calls this once the PC has all it needs.
extern "C" __attribute__((visibility("default"))) int zepa_main(int argc, char* argv[]) {
    // Every text file without a byte-order mark is read in this code page: a name iconv does
    // not know would leave nothing readable, so stop before any window with a clear word.
    const QByteArray codePage = zepa::IconvCodec::codePageFromEnvironment();
    if (!zepa::IconvCodec::isKnown(codePage)) {
        std::fprintf(stderr,
                     "zepa: ZEPA_ANSI_CODEPAGE=%s names no code page this system knows; "
                     "use for example ZEPA_ANSI_CODEPAGE=CP932\n",
                     codePage.constData());
        return 2;
    }
    // The check of the material runs in a terminal, maybe without any display: it is decided
    // before anything meets X or the browser engine.
    if (zepa::wantsCheck(argc, argv)) return zepa::runCheckCommand(argc, argv);
    if (zepa::wantsUsage(argc, argv)) return zepa::runUsageCommand(argc, argv);
    // Chromium refuses to run its sandbox as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Placing another program's window needs X11; under Wayland we run through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    zepa::useBundledFonts();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zepa::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZEPA"));
    // Qt's own dialogs and buttons speak the pupil's language: one small file, mapped.
    QTranslator qtTexts;
    if (zepa::loadQtTranslation(qtTexts, QLocale::system()))
        QCoreApplication::installTranslator(&qtTexts);
    // Without its helper the browser shows nothing and says nothing: better one clear word.
    if (const QString message = zepa::helperNotExecutableMessage(); !message.isEmpty()) {
        QMessageBox::critical(nullptr, QStringLiteral("ZEPA"), message);
        return EXIT_FAILURE;
    }
    if (zepa::startedForCheck()) return zepa::runCheckWindow();
    if (zepa::startedForUsage()) return zepa::runUsageWindow();

    // The platform's set-up meets the host (the code page, the display) before any window can
    // say what went wrong.
    std::optional<zepa::PosixPlatform> posix;
    try {
        posix.emplace();
    } catch (const std::exception& error) {
        zepa::GuardedApplication::fail(QString::fromLocal8Bit(error.what()));
        return EXIT_FAILURE;
    }
    zepa::Platform& platform = posix->platform();
    zepa::MainState state;
    state.programFile = platform.desktop.programFile();
    // One owner of the text files' remembered encoding for every window.
    zepa::TextFiles text(platform.files, platform.ansi);

    // Only the main window is built before the first page. The others are built together as
    // soon as that page has loaded, or when one of them is needed sooner.
    zepa::TForm1 Form1(state, text, platform);
    std::optional<OtherWindows> others;
    std::optional<QString> captureFolder;
    const auto windows = [&]() -> OtherWindows& {
        if (!others) {
            others.emplace(Form1, state, text, platform);
            if (captureFolder) others->Form14.setSaveFolder(*captureFolder);
        }
        return *others;
    };
    Form1.firstPageLoaded = [&windows] { windows(); };
    Form1.setWaitNotice([&windows] { return &windows().Form2; });
    Form1.chooser = [&Form1, &windows] {
        zepa::TForm4& Form4 = windows().Form4;
        Form4.setGeometry(Form1.geometry());
        Form4.exec();
    };
    Form1.drawingBoard = [&windows] { windows().Form25.showOverScreen(); };
    Form1.captureSaveFolder = [&others, &captureFolder](const QString& folder) {
        captureFolder = folder;
        if (others) others->Form14.setSaveFolder(folder);
    };
    Form1.shapeLibraryBuilder = [&Form1, &platform, &text](const QString& VN) {
        // A library being built keeps the pupil waiting: the window shows meanwhile.
        zepa::ShapeLibrary(platform.files, text, [&Form1] {
            Form1.releaseScreen();
            Form1.processEvents();
        }).VNSHAPE(VN);
    };

    // Logout and shutdown end the lesson as the close box does, so the usage log is left.
    const zepa::SessionEnd sessionEnd([&Form1] { Form1.endSession(); },
                                      [&Form1] { Form1.displayLost(); });
    Form1.show();
    return QApplication::exec();
}
