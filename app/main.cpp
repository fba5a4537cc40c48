#include "capture/TForm14.h"
#include "capture/TForm25.h"
#include "launcher/ShapeLibrary.h"
#include "platform/posix/PosixPlatform.h"
#include "roster/TForm4.h"
#include "shell/GuardedApplication.h"
#include "shell/MainState.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"
#include "shell/TForm5.h"

#include <cstdlib>
#include <exception>
#include <optional>
#include <unistd.h>

int main(int argc, char* argv[]) {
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

    // Every window once, the main window first; none is shown yet.
    zepa::TForm1 Form1(state, platform);
    zepa::TForm25 Form25(&Form1);
    zepa::TForm14 Form14(&Form1);
    zepa::TForm2 Form2(platform.feedback);
    zepa::TForm4 Form4(state, Form1.textFiles(), platform, &Form1);
    zepa::TForm5 Form5(platform.feedback, &Form1);

    Form1.setWaitNotice(&Form2);
    Form1.setMessageWindow(&Form5);
    Form4.setMessageWindow(&Form5);
    Form1.chooser = [&Form1, &Form4] {
        Form4.setGeometry(Form1.geometry());
        Form4.exec();
    };
    Form1.captureSaveFolder = [&Form14](const QString& folder) { Form14.setSaveFolder(folder); };
    Form1.shapeLibraryBuilder = [&Form1, &platform](const QString& VN) {
        zepa::ShapeLibrary(platform.files, Form1.textFiles(), [&Form1] {
            Form1.processEvents();
        }).VNSHAPE(VN);
    };

    Form1.show();
    return QApplication::exec();
}
