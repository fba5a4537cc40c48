#include "capture/TForm14.h"
#include "capture/TForm25.h"
#include "kernel/MainState.h"
#include "launcher/ShapeLibrary.h"
#include "platform/posix/IconvCodec.h"
#include "platform/posix/PosixPlatform.h"
#include "roster/TForm4.h"
#include "shell/GuardedApplication.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <unistd.h>

int main(int argc, char* argv[]) {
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
    // Chromium refuses to run its sandbox as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Placing another program's window needs X11; under Wayland we run through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    zepa::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZEPA"));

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

    // Every window once, the main window first; none is shown yet.
    zepa::TForm1 Form1(state, text, platform);
    zepa::TForm25 Form25(platform.screen, platform.feedback, &Form1);
    zepa::TForm14 Form14(platform, &Form1);
    zepa::TForm2 Form2(platform.feedback, &Form1);
    zepa::TForm4 Form4(state, text, platform, &Form1);
    zepa::TForm5 Form5(platform.feedback, &Form1);

    Form1.setWaitNotice(&Form2);
    Form1.setMessageWindow(&Form5);
    Form4.setMessageWindow(&Form5);
    Form1.chooser = [&Form1, &Form4] {
        Form4.setGeometry(Form1.geometry());
        Form4.exec();
    };
    Form1.drawingBoard = [&Form25] { Form25.showOverScreen(); };
    Form25.setRegionWindow(&Form14);
    Form14.capture.openDialogFolder = [&Form1] { return Form1.openDialogFolder(); };
    Form1.captureSaveFolder = [&Form14](const QString& folder) { Form14.setSaveFolder(folder); };
    Form1.shapeLibraryBuilder = [&Form1, &platform, &text](const QString& VN) {
        zepa::ShapeLibrary(platform.files, text, [&Form1] { Form1.processEvents(); }).VNSHAPE(VN);
    };

    Form1.show();
    return QApplication::exec();
}
