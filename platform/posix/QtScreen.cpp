#include "platform/posix/QtScreen.h"

#include "platform/Logging.h"
#include "platform/posix/ScreenshotPortal.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace zepa {
namespace {

using Reply = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>;

xcb_connection_t* xcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

enum class Read { Pixels, Refused, Unknown };

// The pixels of `rect` in `drawable`, read with GetImage. Refused when the server answered
// with an error (a rootless XWayland refuses its root window with BadMatch); Unknown when
// the answer is in a layout this reader does not know.
Read readDrawable(xcb_connection_t* c, xcb_drawable_t drawable, const QRect& rect, QImage* out) {
    xcb_generic_error_t* error = nullptr;
    Reply reply(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, int16_t(rect.x()),
                                          int16_t(rect.y()), uint16_t(rect.width()),
                                          uint16_t(rect.height()), ~0u),
                            &error),
        &std::free);
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> refusal(error, &std::free);
    if (refusal || !reply) return Read::Refused;
    const xcb_setup_t* setup = xcb_get_setup(c);
    int bitsPerPixel = 0;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == reply->depth) bitsPerPixel = it.data->bits_per_pixel;
    const qsizetype bytes = qsizetype(rect.width()) * rect.height() * 4;
    if ((reply->depth != 24 && reply->depth != 32) || bitsPerPixel != 32 ||
        setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        xcb_get_image_data_length(reply.get()) < bytes)
        return Read::Unknown;
    *out =
        QImage(xcb_get_image_data(reply.get()), rect.width(), rect.height(), QImage::Format_RGB32)
            .copy();
    return Read::Pixels;
}

// The window the desktop's questions belong to: the one with the focus, else the first shown.
QWindow* ownWindow() {
    if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible()) return window;
    return nullptr;
}

// The program's own shown windows where they stand, on black, the focus window on top:
// what can be shown where the screen cannot be read.
QImage ownWindows(xcb_connection_t* c, const QRect& rect) {
    QImage picture(rect.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window != QGuiApplication::focusWindow()) windows << window;
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->isVisible())
        windows << focus;
    QPainter painter(&picture);
    for (QWindow* window : windows) {
        const QSize size = window->size() * window->devicePixelRatio();
        QImage pixels;
        if (!c || size.isEmpty() ||
            readDrawable(c, xcb_drawable_t(window->winId()), QRect(QPoint(0, 0), size), &pixels) !=
                Read::Pixels)
            continue;
        painter.drawImage(window->geometry().topLeft() - rect.topLeft(), pixels);
    }
    return picture;
}

} // namespace

QSize QtScreen::primarySize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

QImage QtScreen::grab(const QRect& rect) {
    heldScreen_ = true;
    QImage picture(rect.size().expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || picture.isNull()) {
        picture.fill(Qt::black);
        return picture;
    }
    // The root window is the whole virtual desktop, where the primary screen need not start
    // at 0, 0.
    const QRect block(screen->geometry().topLeft() + rect.topLeft(), rect.size());
    xcb_connection_t* c = xcbConnection();
    if (c) {
        const Read read =
            readDrawable(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, block, &picture);
        if (read == Read::Pixels) return picture;
        if (read == Read::Refused) {
            if (!portalSilent_) {
                const QWindow* parent = ownWindow();
                PortalPicture shot =
                    portalScreenshot(parent ? parent->winId() : 0, portalTimeoutMs_);
                if (shot.outcome == PortalOutcome::Picture) {
                    // The portal's picture covers the virtual desktop, in its own pixels.
                    const QSize desktop = screen->virtualGeometry().size();
                    if (shot.picture.size() != desktop)
                        shot.picture = shot.picture.scaled(desktop, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation);
                    picture.fill(Qt::black);
                    QPainter(&picture).drawImage(
                        QPoint(0, 0), shot.picture,
                        block.translated(-screen->virtualGeometry().topLeft()));
                    return picture;
                }
                portalSilent_ = shot.outcome == PortalOutcome::Unanswered;
                qCInfo(lcPlatform).noquote()
                    << "The desktop's Screenshot portal gave no picture:" << shot.failure;
            }
            heldScreen_ = false;
            return ownWindows(c, block);
        }
    }
    // Another kind of display: what Qt makes of it.
    const QPixmap pixels = screen->grabWindow(0, block.x(), block.y(), rect.width(), rect.height());
    if (pixels.size() == rect.size()) {
        QImage whole = pixels.toImage();
        if (whole.format() == QImage::Format_RGB32) return whole;
    }
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, pixels);
    return picture;
}

} // namespace zepa
