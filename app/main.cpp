#include "app/BundledRuntime.h"
#include "app/CheckMain.h"
#include "app/MainComposition.h"
#include "kernel/MainState.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixPlatform.h"
#include "platform/posix/QtTranslation.h"
#include "platform/posix/SessionEnd.h"
#include "shell/GuardedApplication.h"

#include <QFontDatabase>
#include <QMessageBox>
#include <QTranslator>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <thread>
#include <unistd.h>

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
    // Qt would look for its plugins beside the program file too: in a classroom that folder lies
    // on a share, which may stop answering in the middle of a lesson (the first picture loaded
    // then waits on it) and which others may write to. ZEPA's plugins are in Qt's own folder or
    // the bundle's.
    QCoreApplication::removeLibraryPath(QCoreApplication::applicationDirPath());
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
    // The first widget with text reads the whole font list, and the browser engine's start
    // below keeps this thread busy for longer than that takes: the list is read beside it.
    const std::jthread fontList([] { QFontDatabase::families(); });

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

    // The engine starts before the window that holds it: while it does, the font list is read.
    QWebEngineProfile::defaultProfile();
    // The main window and the logic behind it; the other windows wait for the first page.
    zepa::MainComposition composition(state, text, platform);
    zepa::TForm1& Form1 = composition.window();

    // Logout and shutdown end the lesson as the close box does, so the usage log is left.
    const zepa::SessionEnd sessionEnd([&Form1] { Form1.endSession(); },
                                      [&Form1] { Form1.displayLost(); });
    Form1.show();
    return QApplication::exec();
}
