// A small stand-in for the LOGO environment: it opens the project it was given in a window
// titled with the project's file name and labels its menus in kanji or hiragana, as the
// "Vuno.ini" beside it says. Started by a program link (ZEPA's file, the page, then what
// followed "+"), it opens no project and shows what it was given.
#include "TestLog.h"
#include "TestSwitches.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <unistd.h>

namespace {

QString hostPath(const QString& argument) {
    // A project may arrive in Windows form when the caller speaks it; drive Z: is the root.
    if (argument.size() >= 2 && argument.at(1) == u':' && argument.at(0).toUpper() == u'Z') {
        QString rest = argument.mid(2);
        rest.replace(u'\\', u'/');
        return rest.startsWith(u'/') ? rest : u'/' + rest;
    }
    return argument;
}

// Copied with ZEPA's own Qt, VUNO's folder lies beside "runtime", or one level deeper after
// a desktop export; its libraries are found through its RPATH, its plugins through this.
void useBundledPlugins() {
    const QDir folder =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    for (const QString& runtime : {QStringLiteral("../runtime"), QStringLiteral("../../runtime")})
        if (QFileInfo(folder.filePath(runtime + QStringLiteral("/plugins/platforms"))).isDir()) {
            qputenv("QT_PLUGIN_PATH", QFile::encodeName(folder.absoluteFilePath(
                                          runtime + QStringLiteral("/plugins"))));
            return;
        }
}

bool kanjiMenus() {
    const QDir folder(QCoreApplication::applicationDirPath());
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(QLatin1String("Vuno.ini"), Qt::CaseInsensitive) == 0) {
            QFile ini(folder.filePath(entry));
            return ini.open(QIODevice::ReadOnly) && ini.readAll().contains("Kanji");
        }
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    const TestSwitches test = TestSwitches::fromEnvironment();
    TestLog log(qEnvironmentVariable("VUNO_TEST_LOG"));
    log.event("start");
    log.line(QStringLiteral("exec %1").arg(TestLog::processStart()));
    log.line(QStringLiteral("pid %1").arg(::getpid()));
    for (int i = 0; i < argc; ++i)
        log.line(QStringLiteral("arg ") + QString::fromLocal8Bit(argv[i]));
    log.line(QStringLiteral("cwd ") + QDir::currentPath());
    if (test.ignoreTerm) std::signal(SIGTERM, SIG_IGN);
    if (test.exitAtOnce) return 3;
    if (test.noWindow) {
        for (;;)
            QThread::sleep(60);
    }

    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    useBundledPlugins();
    QApplication app(argc, argv);
    app.installNativeEventFilter(&log);
    if (test.never) return QApplication::exec();
    const QStringList arguments = QCoreApplication::arguments();
    const bool asProgram = arguments.size() > 2;
    const QString project =
        arguments.size() > 1 && !asProgram ? hostPath(arguments.at(1)) : QString();

    QMainWindow window;
    const QString name = project.isEmpty() ? QStringLiteral("VUNO") : QFileInfo(project).fileName();
    window.setWindowTitle(name);
    window.setObjectName(QStringLiteral("VunoWindow"));

    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    QFile file(project);
    if (asProgram)
        text->setPlainText(
            QStringLiteral("ZEPA: %1\nページ: %2\nひきすう: %3")
                .arg(arguments.at(1), arguments.at(2), arguments.mid(3).join(QLatin1Char(' '))));
    else if (!project.isEmpty() && file.open(QIODevice::ReadOnly))
        text->setPlainText(QString::fromUtf8(file.readAll()));
    else if (!project.isEmpty())
        text->setPlainText(QStringLiteral("（あたらしい作品）"));
    window.setCentralWidget(text);

    const bool kanji = kanjiMenus();
    const QStringList menus =
        kanji ? QStringList{QStringLiteral("ファイル"), QStringLiteral("編集"),
                            QStringLiteral("実行"), QStringLiteral("図形"), QStringLiteral("設定")}
              : QStringList{QStringLiteral("ファイル"), QStringLiteral("へんしゅう"),
                            QStringLiteral("じっこう"), QStringLiteral("ずけい"),
                            QStringLiteral("せってい")};
    for (const QString& title : menus)
        window.menuBar()->addMenu(title);

    window.resize(640, 480);
    // A window with an owner is a dialog of another window on X: WM_TRANSIENT_FOR.
    QWidget owner;
    if (test.owned) {
        owner.winId();
        window.setWindowFlag(Qt::Dialog);
        window.winId();
        window.windowHandle()->setTransientParent(owner.windowHandle());
    }
    QMainWindow second;
    second.setWindowTitle(name + QStringLiteral(" (2)"));
    second.resize(320, 240);
    const auto show = [&] {
        if (test.hidden) {
            window.winId();
            return;
        }
        if (test.maximized)
            window.showMaximized();
        else if (test.minimized)
            window.showMinimized();
        else
            window.show();
        if (test.two) second.show();
    };
    if (test.lateMs > 0)
        QTimer::singleShot(test.lateMs, &window, show);
    else
        show();
    return QApplication::exec();
}
