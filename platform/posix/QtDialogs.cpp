#include "platform/posix/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

namespace zepa {
namespace {

// The system's filters come as "name|patterns|name|patterns"; the dialog wants
// "name (patterns);;name (patterns)".
QString dialogFilter(const QString& filter) {
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // "全て(*.*)" already shows its patterns, and the dialog reads them from there.
        if (parts[i].endsWith(u'(' + patterns + u')'))
            entries << parts[i];
        else
            entries << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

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
    const QStringList chosen = QFileDialog::getOpenFileNames(
        boxOwner(), title, files_.hostPath(folder), dialogFilter(filter));
    QStringList paths;
    for (const QString& host : chosen)
        paths << files_.windowsPath(host);
    return paths;
}

SaveAnswer QtDialogs::saveFile(const SaveRequest& request) {
    auto* owner = qobject_cast<QWidget*>(request.owner);
    QFileDialog dialog(owner ? owner : boxOwner(), request.title,
                       request.folder.isEmpty() ? QString() : files_.hostPath(request.folder),
                       dialogFilter(request.filter));
    // Qt's own dialog: it gives a typed name the chosen filter's extension itself.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Its question would look for the exact host name only and miss the "SHOT.JPG" that
    // "shot.jpg" writes over; the caller asks once the name is mapped as Windows maps it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters = dialog.nameFilters();
    const auto suffixOf = [&](int index) {
        return QFileInfo(fileNameWithSuffix(QStringLiteral("a"), request.filter, index,
                                            request.defaultSuffix))
            .suffix();
    };
    const int first = std::clamp(request.filterIndex, 1, std::max(int(filters.size()), 1));
    if (first <= filters.size()) dialog.selectNameFilter(filters[first - 1]);
    dialog.setDefaultSuffix(suffixOf(first));
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        dialog.setDefaultSuffix(suffixOf(int(filters.indexOf(chosen)) + 1));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    SaveAnswer answer;
    answer.filterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    answer.path = fileNameWithSuffix(files_.windowsPath(dialog.selectedFiles().constFirst()),
                                     request.filter, answer.filterIndex, request.defaultSuffix);
    return answer;
}

} // namespace zepa
