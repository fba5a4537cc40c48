#include "shell/GuardedApplication.h"

#include "kernel/Errors.h"
#include "platform/Logging.h"

#include <QAbstractEventDispatcher>
#include <QMessageBox>
#include <cstdlib>
#include <exception>

namespace zepa {
namespace {

std::function<void(const QString&)>& reporter() {
    static std::function<void(const QString&)> report = [](const QString& text) {
        QMessageBox::critical(nullptr, QStringLiteral("ZEPA"), text);
    };
    return report;
}

} // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's X11 connection reads the window system's events on a thread of its own and serves
    // them only on a turn of the event loop that a wake-up started. Now and then a wake-up is
    // used up by other work of the same turn, and an event that has already arrived (a click,
    // the close box) then waits for the next one: the window seems not to answer. A wake-up
    // every tenth of a second bounds that wait; it costs one idle turn of the loop.
    if (platformName() == QLatin1String("xcb")) {
        connect(&wakeX11_, &QTimer::timeout, this, [] {
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->wakeUp();
        });
        wakeX11_.start(100);
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const ZepaError& error) {
        fail(error.message());
    } catch (const std::exception& error) {
        fail(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        fail(QStringLiteral("unknown error"));
    }
    return false;
}

void GuardedApplication::fail(const QString& what) {
    // The box runs its own event loop: a second fault while it is open is the same failure.
    static bool failing = false;
    qCCritical(lcShell).noquote() << "Ending after an unexpected error:" << what;
    if (!failing) {
        failing = true;
        reporter()(QStringLiteral("ZEPA cannot go on and will close.\n\n%1").arg(what));
        failing = false;
    }
    QCoreApplication::exit(EXIT_FAILURE);
}

void GuardedApplication::setReporter(std::function<void(const QString&)> report) {
    reporter() = std::move(report);
}

} // namespace zepa
