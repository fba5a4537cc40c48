#pragma once

#include <QString>
#include <functional>

namespace zepa {

// Fetching web addresses into files.
class Transfers {
public:
    virtual ~Transfers() = default;
    using Progress = std::function<void(qint64 received, qint64 total)>;
    // Fetches `address` into the Windows path `file` (through a temporary name beside it,
    // so a failure leaves nothing behind). Serves window events while it runs.
    // Returns false on any failure.
    virtual bool fetch(const QString& address, const QString& file, const Progress& progress) = 0;
};

} // namespace zepa
