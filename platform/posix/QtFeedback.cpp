#include "platform/posix/QtFeedback.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>

namespace zepa {

void QtFeedback::beep() {
    QApplication::beep();
}

void QtFeedback::informationSound() {
    QApplication::beep();
}

void QtFeedback::hidePointer() {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
}

void QtFeedback::showPointer() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace zepa
