#include "platform/posix/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace zepa {
namespace {

// The system's filters come as "name|patterns|name|patterns"; the dialog wants
// "name (patterns);;name (patterns)".
QString dialogFilter(const QString& filter) {
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + QStringLiteral(" (") +
                       QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                       QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

// The system's texts break their lines with a lone CR, which a Qt label would not show.
QString withLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

bool QtDialogs::askYesNo(const QString& text) {
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(),
                                 withLineBreaks(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::message(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                             withLineBreaks(text));
}

void QtDialogs::error(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

QStringList QtDialogs::openFiles(const QString& title, const QString& filter,
                                 const QString& folder) {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        QApplication::activeWindow(), title, files_.hostPath(folder), dialogFilter(filter));
    QStringList paths;
    for (const QString& host : chosen)
        paths << files_.windowsPath(host);
    return paths;
}

QString QtDialogs::savePicture(const QString& filter, const QString& folder, int* filterIndex) {
    QString selected;
    const QString host = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                      files_.hostPath(folder), filter, &selected);
    if (host.isEmpty()) return {};
    if (filterIndex) *filterIndex = int(filter.split(QStringLiteral(";;")).indexOf(selected)) + 1;
    return files_.windowsPath(host);
}

} // namespace zepa
