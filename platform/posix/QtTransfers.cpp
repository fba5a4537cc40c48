#include "platform/posix/QtTransfers.h"

#include "platform/posix/ExclusiveFiles.h"
#include "platform/posix/PosixFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <mutex>
#include <sys/statvfs.h>
#include <unistd.h>

namespace zepa {

namespace {

// Bounds what waits between the socket and the disk; a full buffer pauses the socket.
const qint64 kReadBufferBytes = 1 << 20;
// How long a claim in flight may show as an empty file before it counts as the file.
const int kClaimLandsWithinMs = 3000;

// True once `target` is a file to open. On a mount without renameat2 and link (a FUSE SMB
// mount), another pupil's fetch claims the name with an empty file and renames its bytes over
// it a moment later; until then the file is not the project yet. False when the name is free
// again (that fetch failed) or holds a folder.
bool landed(const QString& target) {
    const QDeadlineTimer deadline(kClaimLandsWithinMs);
    for (;;) {
        const QFileInfo info(target);
        if (!info.isFile()) return false;
        if (info.size() > 0 || deadline.hasExpired()) return true;
        QThread::msleep(5);
    }
}

// One running fetch: its reply and the temporary file that only it writes, beside the target.
// A file of its own name, closed before it is moved into place: a share refuses to rename an
// open file, and QTemporaryFile keeps its file open until it goes.
class Job : public QObject {
    Q_DISABLE_COPY_MOVE(Job)

public:
    Job(QObject* parent, quint64 id, QString target, const QtTransfers::Bounds& bounds)
        : QObject(parent), id(id), target(std::move(target)), part(temporaryBeside(this->target)),
          bounds(bounds) {}
    ~Job() override {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            delete reply;
        }
        if (!placed) {
            part.close();
            part.remove();
        }
    }
    // Unbuffered: a full disk is told by the write that meets it.
    bool open() {
        removeStaleTemporaries(target);
        return part.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    void take() {
        if (!reply->isOpen()) return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (writeFailed) return;
        if (received > bounds.sizeCap) {
            stop(FetchProblem::TooLarge);
        } else if (!roomFor(chunk.size())) {
            stop(FetchProblem::DiskFull);
        } else if (part.write(chunk) != chunk.size()) {
            const int error = errno;
            stop(full(error) || !roomFor(chunk.size()) ? std::optional(FetchProblem::DiskFull)
                                                       : std::nullopt);
        }
    }
    // An announced length that crosses a bound stops the fetch before its first byte.
    void judgeAnnounced() {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid() || writeFailed) return;
        if (length.toLongLong() > bounds.sizeCap)
            stop(FetchProblem::TooLarge);
        else if (!roomFor(length.toLongLong()))
            stop(FetchProblem::DiskFull);
    }
    void stop(std::optional<FetchProblem> why) {
        writeFailed = true;
        problem = why;
        reply->abort();
    }
    static bool full(int error) { return error == ENOSPC || error == EDQUOT; }
    // Whether `bytes` more leave the disk its floor: the smaller of a share of it and a fixed
    // amount. A file system that cannot tell has room.
    bool roomFor(qint64 bytes) const {
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(part.fileName()).constData(), &disk) != 0) return true;
        const qint64 unit = qint64(disk.f_frsize ? disk.f_frsize : disk.f_bsize);
        const qint64 total = qint64(disk.f_blocks) * unit;
        const qint64 free = qint64(disk.f_bavail) * unit;
        if (total <= 0) return true;
        const qint64 floor = std::min(qint64(double(total) * bounds.floorShare), bounds.floorBytes);
        return free - bytes >= floor;
    }
    // Only a finished answer without error, with a 2xx status and the whole body counts.
    bool complete() {
        take();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool whole = !announced.isValid() || announced.toLongLong() == received;
        return reply->isFinished() && reply->error() == QNetworkReply::NoError && !writeFailed &&
               status >= 200 && status < 300 && whole;
    }
    // A file that appeared meanwhile stays as it is and counts as in place: forty pupils who
    // fetch one project into one folder get one file. The move into place is a single claim at
    // the file system, so a file that appears during it is never replaced either.
    bool store() {
        // On the disk before it takes the name: a power cut must not leave a name that holds
        // less than the whole answer.
        if (!part.flush() || ::fsync(part.handle()) != 0) {
            if (full(errno)) problem = FetchProblem::DiskFull;
            return false;
        }
        part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                            QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
        part.close();
        if (part.error() != QFileDevice::NoError) return false;
        const QByteArray name = QFile::encodeName(part.fileName());
        for (int attempt = 0; attempt < 2; ++attempt) {
            const NewFile result = exclusive::moveNew(name, QFile::encodeName(target)).result;
            placed = result == NewFile::Created;
            if (result != NewFile::Taken) return placed;
            if (landed(target)) return true;
        }
        return false;
    }

    quint64 id;
    QString target;
    QFile part;
    bool placed = false;
    QNetworkReply* reply = nullptr;
    qint64 received = 0;
    bool writeFailed = false;
    QtTransfers::Bounds bounds;
    std::optional<FetchProblem> problem;
};

} // namespace

struct QtTransfers::Link {
    // Posts `work(owner)` to the owner's thread unless the owner has gone.
    template <typename Work> void post(Work work) {
        const std::lock_guard lock(mutex);
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner, [to = owner, work = std::move(work)] { work(to); }, Qt::QueuedConnection);
    }
    std::mutex mutex;
    QtTransfers* owner = nullptr;
};

namespace {
// How long the window waits for the transfer thread to drop its fetches. The thread answers
// at once unless a write into a hung share holds it; the window must not wait for that.
const int kAbortWaitMs = 1000;
} // namespace

// Lives on the transfer thread; owns the network manager and the jobs there.
class QtTransfers::Engine : public QObject {
public:
    explicit Engine(std::shared_ptr<QtTransfers::Link> link) : link_(std::move(link)) {}

    void start(quint64 id, const QUrl& url, const QString& target, const QByteArray& userAgent,
               int stallTimeoutMs, bool withProgress, const QtTransfers::Bounds& bounds) {
        if (!manager_) manager_ = new QNetworkAccessManager(this);
        auto* job = new Job(this, id, target, bounds);
        jobs_[id] = job;
        // Another pupil's fetch of the same file may have placed it since the caller looked.
        if (landed(target)) {
            finish(job, true);
            return;
        }
        if (!job->open()) {
            finish(job, false);
            return;
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
        // Asked for plainly, the body's length is the length the server announces.
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(stallTimeoutMs);
        job->reply = manager_->get(request);
        job->reply->setReadBufferSize(kReadBufferBytes);
        connect(job->reply, &QNetworkReply::metaDataChanged, job, [job] { job->judgeAnnounced(); });
        connect(job->reply, &QNetworkReply::readyRead, job, [job] { job->take(); });
        if (withProgress)
            connect(job->reply, &QNetworkReply::downloadProgress, job,
                    [link = link_, id](qint64 received, qint64 total) {
                        link->post([id, received, total](QtTransfers* owner) {
                            owner->report(id, received, total);
                        });
                    });
        connect(job->reply, &QNetworkReply::finished, job, [this, job] {
            const bool stored = job->complete() && job->store();
            // The reply is still emitting: it may only go once control is back in the loop.
            job->reply->disconnect(job);
            job->reply->deleteLater();
            job->reply = nullptr;
            finish(job, stored);
        });
    }

    void abortAll() {
        for (const auto& [id, job] : jobs_)
            delete job;
        jobs_.clear();
    }

private:
    void finish(Job* job, bool stored) {
        const quint64 id = job->id;
        const std::optional<FetchProblem> problem = stored ? std::nullopt : job->problem;
        jobs_.erase(id);
        delete job;
        link_->post(
            [id, stored, problem](QtTransfers* owner) { owner->settle(id, stored, problem); });
    }

    std::shared_ptr<QtTransfers::Link> link_;
    QNetworkAccessManager* manager_ = nullptr;
    std::map<quint64, Job*> jobs_;
};

QtTransfers::QtTransfers(const Files& files)
    : files_(files), link_(std::make_shared<Link>()), worker_(new QThread),
      engine_(new Engine(link_)) {
    link_->owner = this;
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    worker_->setObjectName(QStringLiteral("transfers"));
    engine_->moveToThread(worker_);
    connect(worker_, &QThread::finished, engine_, &QObject::deleteLater);
    worker_->start();
}

QtTransfers::~QtTransfers() {
    QtTransfers::abortAll();
    {
        const std::lock_guard lock(link_->mutex);
        link_->owner = nullptr;
    }
    worker_->quit();
    // A thread held in a hung share is left to the process's end, which takes it along; its
    // late outcomes reach no one.
    if (worker_->wait(QDeadlineTimer(kAbortWaitMs))) delete worker_;
}

void QtTransfers::fetch(const QString& address, const QString& file, const QByteArray& userAgent,
                        const Progress& progress, const Done& done) {
    const quint64 id = ++nextId_;
    waiting_[id] = {progress, done, file};
    const QUrl url(address);
    const QString target = files_.hostPath(file);
    const bool web =
        url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
    if (!web || target.isEmpty()) {
        // Still an outcome from the event loop, as for every other fetch.
        QMetaObject::invokeMethod(
            this, [this, id] { settle(id, false, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        engine_,
        [engine = engine_, id, url, target, userAgent, timeout = stallTimeoutMs_,
         withProgress = bool(progress), bounds = bounds_] {
            engine->start(id, url, target, userAgent, timeout, withProgress, bounds);
        },
        Qt::QueuedConnection);
}

void QtTransfers::settle(quint64 id, bool stored, std::optional<FetchProblem> problem) {
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) return; // aborted
    const Done done = found->second.done;
    const QString file = found->second.file;
    waiting_.erase(found);
    if (problem && problemReport_) problemReport_(file, *problem);
    if (done) done(stored);
}

void QtTransfers::report(quint64 id, qint64 received, qint64 total) {
    const auto found = waiting_.find(id);
    if (found != waiting_.end() && found->second.progress) found->second.progress(received, total);
}

void QtTransfers::abortAll() {
    waiting_.clear();
    // Waits until every temporary file is gone, unless a call into a hung share holds the
    // thread: then they go when it returns.
    const auto dropped = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        engine_,
        [engine = engine_, dropped] {
            engine->abortAll();
            dropped->release();
        },
        Qt::QueuedConnection);
    dropped->tryAcquire(1, kAbortWaitMs);
}

} // namespace zepa
