/*
 * Shows a copy's progress in a window-modal dialog that begin() opens, step() updates and end()
 * hides; step() returns false once the user has cancelled.
 */
#include "shell/CopyProgressWindow.h"

#include "kernel/WindowsPath.h"

#include <QCoreApplication>

namespace zepa {

namespace {
const int kUpdateMs = 40;
}

void CopyProgressWindow::begin() {
    if (!dialog_) {
        dialog_ = new QProgressDialog(owner_);
        dialog_->setObjectName(QStringLiteral("CopyProgress"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setCancelButtonText(QStringLiteral("キャンセル"));
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
    }
    // An empty range shows a busy bar until step() brings a total.
    dialog_->setRange(0, 0);
    dialog_->setValue(0);
    dialog_->show();
    QCoreApplication::processEvents();
    sinceUpdate_.start();
}

bool CopyProgressWindow::step(int done, int total, const QString& file) {
    // Null before begin() or once the owner has deleted the dialog; the copy then carries on.
    if (!dialog_) return true;
    if (sinceUpdate_.elapsed() >= kUpdateMs || done == total) {
        // A total of 0 would bring the busy bar back.
        dialog_->setMaximum(std::max(total, 1));
        dialog_->setValue(done);
        dialog_->setLabelText(lastPart(file));
        QCoreApplication::processEvents();
        sinceUpdate_.restart();
    }
    return !dialog_->wasCanceled();
}

void CopyProgressWindow::end() {
    if (dialog_) dialog_->hide();
}

} // namespace zepa
