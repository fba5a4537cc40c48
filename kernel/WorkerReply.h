#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace zepa {

// Where a worker thread's answer goes: to its owner's thread, through that thread's event loop,
// for as long as the owner lives. Owner and worker each hold it shared; the owner cuts it when
// it goes, and an answer that comes later reaches no one.
class WorkerReply {
public:
    WorkerReply() : owned_(std::make_unique<QObject>()), receiver_(owned_.get()) {}

    // From the worker.
    void post(std::function<void()> done) {
        const std::lock_guard lock(mutex_);
        if (receiver_) QMetaObject::invokeMethod(receiver_, std::move(done), Qt::QueuedConnection);
    }
    // From the owner's thread, as it goes.
    void cut() {
        {
            const std::lock_guard lock(mutex_);
            receiver_ = nullptr;
        }
        // Deleted on the owner's thread, with the answers still queued to it; no worker
        // reaches it now.
        owned_.reset();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<QObject> owned_;
    QObject* receiver_;
};

} // namespace zepa
