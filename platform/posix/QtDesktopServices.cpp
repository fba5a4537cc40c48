/*
 * Answers the program's desktop requests with Qt: opening targets, grabbing the screen, the
 * clipboard, dialogs, beeps, the pointer and a few facts about the desktop. Callers deal in
 * Windows paths; files_ turns them into host paths before Qt sees them and turns Qt's answers
 * back. The dialogs block until the user has answered and take the active window as their parent.
 */
#include "platform/posix/QtDesktopServices.h"

#include "platform/PathMapper.h"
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
    // A drive path or a leading backslash means a file or folder that must exist on the host; any
    // other target is read as a URL at the end.
    if (PathMapper::isWindowsAbsolute(target) || target.startsWith(u'\\')) {
        const QString host = files_.hostPath(target);
        if (host.isEmpty() || !QFileInfo::exists(host)) return false;
        const QFileInfo info(host);
        const QString workDir = folder.isEmpty() ? QString() : files_.hostPath(folder);
        // A file without the execute bit counts as a document, and a folder is no file although it
        // usually carries that bit; both go to the desktop's own handler below.
        if (info.isFile() && info.isExecutable()) {
            if (isWindowsProgram(host)) {
                const QString wine = wineLauncher();
                if (wine.isEmpty()) return false;
                // splitCommand splits at spaces outside double quotes: -o "my file" becomes the
                // two arguments -o and my file. The result tells whether wine started, not how the
                // program fared.
                return QProcess::startDetached(
                    wine, QStringList{host} + QProcess::splitCommand(parameters), workDir);
            }
            return QProcess::startDetached(host, QProcess::splitCommand(parameters), workDir);
        }
        return QDesktopServices::openUrl(QUrl::fromLocalFile(host));
    }
    // The handler gets the URL alone; parameters and folder play no part here.
    return QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

QSize QtScreen::primarySize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QImage QtScreen::grab(const QRect& rect) {
    // A negative width or height becomes 0, which makes a null image, and the check below then
    // skips the grab.
    QImage picture(rect.size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    // Black comes first, so that the picture has defined content where there is no screen or the
    // grab delivers fewer pixels than asked for.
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

QStringList QtDialogs::openFiles(const QString& title, const QString& filter,
                                 const QString& folder) {
    const QStringList chosen = QFileDialog::getOpenFileNames(QApplication::activeWindow(), title,
                                                             files_.hostPath(folder), filter);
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
    // Counts from 1: with "PNG (*.png);;JPEG (*.jpg)" and the second one chosen, indexOf gives 1
    // and the caller gets 2. A filter that is not in the list gives 0.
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
    // Qt keeps override cursors on a stack, so each call needs its own showPointer: after two
    // hides, one show leaves the pointer blank.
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
    // The single H writes the hour without a leading zero, as in 7:04:09, while minutes and
    // seconds keep two digits.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

QString PosixDesktop::programFile() const {
    return files_.windowsPath(QCoreApplication::applicationFilePath());
}

} // namespace zepa
