#include "platform/posix/QtTransfers.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>

namespace zepa {

// One running fetch: its reply and the temporary file that only it writes.
class QtTransfers::Job : public QObject {
public:
    Job(QObject* parent, QString target, Done done)
        : QObject(parent), target(std::move(target)), done(std::move(done)),
          part(this->target + QStringLiteral(".XXXXXX.part")) {}
    ~Job() override {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            delete reply;
        }
        // QTemporaryFile removes its file unless it was renamed into place.
    }
    void take() {
        if (!reply->isOpen()) return;
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (!writeFailed && part.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    }

    QString target;
    Done done;
    QTemporaryFile part;
    QNetworkReply* reply = nullptr;
    qint64 received = 0;
    bool writeFailed = false;
};

QtTransfers::QtTransfers(const Files& files)
    : files_(files), manager_(std::make_unique<QNetworkAccessManager>()) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

QtTransfers::~QtTransfers() {
    abortAll();
}

void QtTransfers::fetch(const QString& address, const QString& file, const QByteArray& userAgent,
                        const Progress& progress, const Done& done) {
    const QUrl url(address);
    const QString target = files_.hostPath(file);
    auto* job = new Job(this, target, done);
    const bool web =
        url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
    if (!web || target.isEmpty() || QFileInfo::exists(target) || !job->part.open()) {
        // Still an outcome from the event loop, as for every other fetch.
        QMetaObject::invokeMethod(
            job, [this, job] { finish(job); }, Qt::QueuedConnection);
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
    request.setTransferTimeout(stallTimeoutMs_);
    job->reply = manager_->get(request);
    connect(job->reply, &QNetworkReply::readyRead, job, [job] { job->take(); });
    if (progress) connect(job->reply, &QNetworkReply::downloadProgress, job, progress);
    connect(job->reply, &QNetworkReply::finished, job, [this, job] { finish(job); });
}

void QtTransfers::finish(Job* job) {
    bool stored = false;
    if (job->reply) {
        job->take();
        QNetworkReply* reply = job->reply;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const bool whole = !announced.isValid() || announced.toLongLong() == job->received;
        const bool answered = reply->error() == QNetworkReply::NoError && !job->writeFailed &&
                              reply->isFinished() && status >= 200 && status < 300 && whole;
        reply->disconnect(job);
        reply->deleteLater();
        job->reply = nullptr;
        if (answered && job->part.flush()) {
            job->part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                     QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
            // A file that appeared meanwhile stays as it is and counts as in place.
            stored = QFileInfo::exists(job->target) || job->part.rename(job->target);
            if (stored) job->part.setAutoRemove(false);
        }
    }
    const Done done = job->done;
    delete job;
    if (done) done(stored);
}

void QtTransfers::abortAll() {
    const QList<Job*> jobs = findChildren<Job*>(Qt::FindDirectChildrenOnly);
    for (Job* job : jobs) {
        job->done = nullptr;
        delete job;
    }
}

} // namespace zepa
