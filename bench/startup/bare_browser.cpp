// The yardstick for ZEPA's start-up: a program that only shows a QWebEngineView loading
// one page. It prints when the page has finished loading, then quits if asked to.
#include <QApplication>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) {
        QTextStream(stdout) << "loadFinished " << (ok ? "ok" : "failed") << Qt::endl;
    });
    // The same page setting as ZEPA's, so that a local page may report to a local server.
    view.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    view.resize(1024, 720);
    view.show();
    view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
    return app.exec();
}
