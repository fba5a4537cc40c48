#include "platform/posix/QtDesktopServices.h"

#include "platform/PathMapper.h"
#include "platform/posix/ProgramCommand.h"
#include "platform/posix/WindowsPrograms.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace zepa {
bool QtShell::open(const QString& target, const QString& parameters, const QString& folder) {
    if (PathMapper::isWindowsAbsolute(target) || target.startsWith(QLatin1Char('\\'))) {
        const QString host = files_.hostPath(target);
        if (host.isEmpty() || !QFileInfo::exists(host)) return false;
        const QFileInfo info(host);
        if (info.isFile() && (isWindowsProgram(host) || info.isExecutable()))
            return run(target, QProcess::splitCommand(parameters), folder);
        return QDesktopServices::openUrl(QUrl::fromLocalFile(host));
    }
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

bool QtShell::run(const QString& program, const QStringList& arguments, const QString& folder) {
    const auto command = programCommand(files_, files_.hostPath(program), arguments);
    if (!command) return false;
    const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
    return QProcess::startDetached(command->program, command->arguments, workDir);
}

QSize QtScreen::primarySize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QImage QtScreen::grab(const QRect& rect) {
    QImage picture(rect.size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen && !picture.isNull()) {
        // Window 0 is the whole virtual desktop, where the primary screen need not start at 0, 0.
        const QPoint origin = screen->geometry().topLeft() + rect.topLeft();
        const QPixmap pixels =
            screen->grabWindow(0, origin.x(), origin.y(), rect.width(), rect.height());
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, pixels);
    }
    return picture;
}

void QtClipboard::putImage(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
}

bool QtDialogs::askYesNo(const QString& text) {
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(),
                                 text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtDialogs::message(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
}

void QtDialogs::error(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), text);
}

// The system's filters come as "name|patterns|name|patterns"; the dialog wants
// "name (patterns);;name (patterns)".
namespace {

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

} // namespace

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

QString PosixDesktop::desktopFolder() const {
    return files_.windowsPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// The Japanese system's own formats: a ten-character short date, so that the usage log's
// fields hold exactly the date and the time whatever the host's locale writes.
QString PosixDesktop::nowText() const {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

QString PosixDesktop::programFile() const {
    return files_.windowsPath(QCoreApplication::applicationFilePath());
}

} // namespace zepa
