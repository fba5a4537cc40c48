#pragma once

#include "platform/Files.h"
#include "platform/Transfers.h"

#include <QObject>
#include <memory>

class QNetworkAccessManager;

namespace zepa {

class QtTransfers : public QObject, public Transfers {
    Q_OBJECT
public:
    explicit QtTransfers(const Files& files);
    ~QtTransfers() override;
    QtTransfers(const QtTransfers&) = delete;
    QtTransfers& operator=(const QtTransfers&) = delete;

    void fetch(const QString& address, const QString& file, const QByteArray& userAgent,
               const Progress& progress, const Done& done) override;
    void abortAll() override;

    // A fetch that receives nothing for this long fails.
    void setStallTimeout(int milliseconds) { stallTimeoutMs_ = milliseconds; }

private:
    class Job;
    void finish(Job* job);

    const Files& files_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    int stallTimeoutMs_ = 30000;
};

} // namespace zepa
