#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace zepa {

// Why a fetch stopped, where the pupil is to be told.
enum class FetchProblem {
    DiskFull, ///< the disk (or the quota) is full, or the file would leave too little free
    TooLarge, ///< the answer is larger than a fetch may be
};

// Fetching web addresses into files. A fetch runs in the event loop the caller is already
// in: it returns at once, and its outcome arrives later through `done`.
class Transfers {
public:
    virtual ~Transfers() = default;
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // True when the file is in place afterwards.
    using Done = std::function<void(bool stored)>;

    // Fetches `address` (http or https) into the Windows path `file`, sending `userAgent`,
    // through the system proxy and never from a cache. Only a finished answer without error,
    // with a 2xx status and the whole body is stored. The bytes go to a temporary file of
    // their own beside `file`, renamed into place when complete; a failure leaves nothing
    // behind and an existing file is never replaced (if `file` appeared meanwhile, it counts
    // as in place). `done` runs exactly once, from the event loop, unless abortAll comes
    // first.
    virtual void fetch(const QString& address, const QString& file, const QByteArray& userAgent,
                       const Progress& progress, const Done& done) = 0;
    // Ends every running fetch at once: their temporary files are removed and their `done`
    // never runs. For the program's close, and for the pupil's cancel. A temporary file on a
    // share whose server stopped answering goes once the share answers again.
    virtual void abortAll() = 0;

    // Told, from the event loop and before `done(false)`, when a fetch stopped for one of the
    // problems above.
    using ProblemReport = std::function<void(const QString& file, FetchProblem problem)>;
    virtual void setProblemReport(const ProblemReport& report) { (void)report; }
};

} // namespace zepa
