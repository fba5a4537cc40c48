#pragma once

#include "platform/Files.h"
#include "platform/Transfers.h"

#include <QObject>
#include <QThread>
#include <map>
#include <memory>
#include <optional>

namespace zepa {

// Fetches run on a thread of their own, network and disk alike, so that neither a slow disk
// nor a fast server holds up the window; only their outcomes come back to the caller's
// event loop.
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

    void setProblemReport(const ProblemReport& report) override { problemReport_ = report; }

    // A fetch that receives nothing for this long fails.
    void setStallTimeout(int milliseconds) { stallTimeoutMs_ = milliseconds; }
    // A fetch stops once its answer is larger than `sizeCap`, or once what it writes would
    // leave less free on the disk than the smaller of `floorShare` of the disk and
    // `floorBytes`.
    struct Bounds {
        qint64 sizeCap = qint64(1) << 30;
        double floorShare = 0.05;
        qint64 floorBytes = 200LL * 1000 * 1000;
    };
    void setBounds(const Bounds& bounds) { bounds_ = bounds; }

private:
    class Engine;
    struct Waiting {
        Progress progress;
        Done done;
        QString file;
    };
    void settle(quint64 id, bool stored, std::optional<FetchProblem> problem);
    void report(quint64 id, qint64 received, qint64 total);

    // What the transfer thread answers to; cut when this object goes, because the thread may
    // outlive it, held in a call into a share whose server stopped answering.
    struct Link;

    const Files& files_;
    std::shared_ptr<Link> link_;
    QThread* worker_;
    Engine* engine_;
    std::map<quint64, Waiting> waiting_;
    quint64 nextId_ = 0;
    int stallTimeoutMs_ = 30000;
    Bounds bounds_;
    ProblemReport problemReport_;
};

} // namespace zepa
