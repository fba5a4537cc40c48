/*
 * Runs event-handler work either at once, turning a ZepaError into a log line and an error box, or
 * queued, with the closing test made on delivery.
 */
#include "kernel/Handlers.h"

#include "kernel/Errors.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace zepa {

void guarded(const std::function<void()>& step, Dialogs& dialogs, LogCategory log,
             const char* stopped, const std::function<void()>& beforeBox) {
    // Only ZepaError is caught; any other exception passes on to the caller.
    try {
        step();
    } catch (const ZepaError& error) {
        qCInfo(log).noquote() << stopped << error.message();
        if (beforeBox) beforeBox();
        dialogs.error(error.message());
    }
}

void later(QObject* owner, std::function<bool()> closing, std::function<void()> work) {
    QMetaObject::invokeMethod(
        owner,
        [closing = std::move(closing), work = std::move(work)] {
            if (!closing()) work();
        },
        Qt::QueuedConnection);
}

} // namespace zepa
