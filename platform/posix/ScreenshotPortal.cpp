#include "platform/posix/ScreenshotPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace zepa {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// Receives the request's Response signal; D-Bus signals reach only slots.
class ResponseReceiver : public QObject {
    Q_OBJECT
public:
    bool answered = false;
    uint response = 2;
    QVariantMap results;
    std::function<void()> done;

public Q_SLOTS:
    void Response(uint code, const QVariantMap& values) {
        answered = true;
        response = code;
        results = values;
        if (done) done();
    }
};

} // namespace

PortalPicture portalScreenshot(unsigned long parentWindow, int timeoutMs) {
    PortalPicture out;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        out.failure = QStringLiteral("no session bus");
        return out;
    }
    // The request's object path follows from our name on the bus and the token: listening
    // there before the call leaves no moment in which a quick answer could be missed.
    const QString token = QStringLiteral("zepa%1").arg(uint(QRandomGenerator::global()->generate()),
                                                       8, 16, QLatin1Char('0'));
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);

    ResponseReceiver receiver;
    QEventLoop loop;
    receiver.done = [&loop] { loop.quit(); };
    const auto listen = [&](const QString& at) {
        return bus.connect(kService, at, kRequest, QStringLiteral("Response"), &receiver,
                           SLOT(Response(uint, QVariantMap)));
    };
    if (!listen(path)) {
        out.failure = QStringLiteral("cannot listen on the session bus");
        return out;
    }

    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    // GNOME's backend refuses a request without a parent window.
    const QString parent =
        parentWindow ? QStringLiteral("x11:%1").arg(parentWindow, 0, 16) : QString();
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("interactive"), false},
                              {QStringLiteral("modal"), false}};
    call << parent << options;
    QDBusPendingCallWatcher watcher(bus.asyncCall(call, timeoutMs));
    QString callError;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isError()) {
            callError = reply.error().message();
            loop.quit();
            return;
        }
        // A portal older than handle_token names another path.
        const QString handle = reply.value().path();
        if (handle != path) {
            bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &receiver,
                           SLOT(Response(uint, QVariantMap)));
            path = handle;
            listen(path);
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    // The window keeps painting meanwhile; a click waits until the picture is there.
    if (!receiver.answered) loop.exec(QEventLoop::ExcludeUserInputEvents);
    bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &receiver,
                   SLOT(Response(uint, QVariantMap)));

    if (!callError.isEmpty()) {
        out.failure = callError;
        return out;
    }
    if (!receiver.answered) {
        out.outcome = PortalOutcome::Unanswered;
        out.failure = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        return out;
    }
    if (receiver.response != 0) {
        out.failure = QStringLiteral("refused (%1)").arg(receiver.response);
        return out;
    }
    const QUrl uri(receiver.results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile() || !out.picture.load(uri.toLocalFile())) {
        out.failure = QStringLiteral("no picture at %1").arg(uri.toString());
        out.picture = QImage();
        return out;
    }
    // The portal saved the picture for this request alone (GNOME's in the user's Pictures
    // folder): every board would leave one there.
    QFile::remove(uri.toLocalFile());
    out.outcome = PortalOutcome::Picture;
    return out;
}

} // namespace zepa

#include "ScreenshotPortal.moc"
