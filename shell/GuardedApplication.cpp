#include "shell/GuardedApplication.h"

#include "kernel/Errors.h"
#include "platform/Logging.h"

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

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
