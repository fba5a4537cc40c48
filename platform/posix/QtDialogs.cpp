#include "platform/posix/QtDialogs.h"

#include "platform/posix/WorksDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace zepa {
namespace {

// The system's texts break their lines with a lone CR, which a Qt label would not show.
QString withLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The window a box belongs to: the modal one in front, which may be a topmost window that
// would otherwise cover the box, else the active one. Right after another dialog has closed
// the window manager may not have named an active window yet.
QWidget* boxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

} // namespace

bool QtDialogs::askYesNo(const QString& text) {
    return QMessageBox::question(boxOwner(), QApplication::applicationName(), withLineBreaks(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::message(const QString& text) {
    QMessageBox::information(boxOwner(), QApplication::applicationName(), withLineBreaks(text));
}

void QtDialogs::error(const QString& text) {
    QMessageBox::critical(boxOwner(), QApplication::applicationName(), text);
}

QStringList QtDialogs::openFiles(const QString& title, const QString& filter,
                                 const QString& folder) {
    const QString host = files_.hostPath(folder);
    WorksDialog dialog(WorksDialog::Mode::Open, title, filter, host, host, 1, boxOwner());
    if (dialog.exec() != QDialog::Accepted) return {};
    QStringList paths;
    for (const QString& chosen : dialog.chosen())
        paths << files_.windowsPath(chosen);
    return paths;
}

SaveAnswer QtDialogs::saveFile(const SaveRequest& request) {
    auto* owner = qobject_cast<QWidget*>(request.owner);
    const QString start = request.folder.isEmpty() ? QString() : files_.hostPath(request.folder);
    const QString root = request.root.isEmpty() ? start : files_.hostPath(request.root);
    WorksDialog dialog(WorksDialog::Mode::Save, request.title, request.filter, root, start,
                       request.filterIndex, owner ? owner : boxOwner());
    dialog.setPreview(request.preview);
    dialog.setFileName(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty()) return {};
    SaveAnswer answer;
    answer.filterIndex = dialog.filterIndex();
    answer.path = files_.windowsPath(dialog.chosen().constFirst());
    return answer;
}

} // namespace zepa
