#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>

namespace zepa {

// The program's application object: the last resort for an exception that escapes an event
// handler. Handlers catch the ZepaErrors they expect; anything else is a fault the program
// cannot step over, so it says what happened and ends with a failure status, where Qt would
// call std::terminate. On X11 it also makes sure that no window event waits for the next one.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Says what went wrong (a message box, unless `setReporter` chose otherwise) and ends the
    // event loop with EXIT_FAILURE. Also for what escapes the program's set-up in main().
    static void fail(const QString& what);
    // Where `fail` reports; tests record instead of opening a box.
    static void setReporter(std::function<void(const QString&)> reporter);

private:
    QTimer wakeX11_; ///< see the constructor
};

} // namespace zepa
