/*
 * Puts images on the system clipboard through Qt, which needs a QGuiApplication.
 */
#include "platform/posix/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zepa {

void QtClipboard::putImage(const QImage& image) {
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace zepa
