#include "platform/posix/QtTransfers.h"

#include "platform/Logging.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace zepa {

QtTransfers::QtTransfers(const Files& files)
    : files_(files), manager_(std::make_unique<QNetworkAccessManager>()) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

// Here, where the manager's type is complete.
QtTransfers::~QtTransfers() = default;

bool QtTransfers::fetch(const QString& address, const QString& file, const Progress& progress) {
    const QString target = files_.hostPath(file);
    if (target.isEmpty() || QFileInfo::exists(target)) return false;
    const QString partial = target + QStringLiteral(".part");
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;

    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager_->get(request);
    bool writeFailed = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        if (out.write(chunk) != chunk.size()) writeFailed = true;
    });
    if (progress) QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();

    const QByteArray rest = reply->readAll();
    writeFailed = writeFailed || out.write(rest) != rest.size();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && !writeFailed &&
                    (status == 0 || (status >= 200 && status < 300));
    reply->deleteLater();
    out.close();
    if (!ok)
        qCInfo(lcPlatform).noquote()
            << "Fetching" << address
            << "failed:" << (writeFailed ? out.errorString() : reply->errorString()) << "status"
            << status;
    if (!ok || QFileInfo::exists(target) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace zepa
