/*
 * Declares the Transfers implementation that fetches an address into a file. It keeps the Files
 * object by reference, so that object must outlive it.
 */
#pragma once

#include "platform/Files.h"
#include "platform/Transfers.h"

#include <memory>

class QNetworkAccessManager;

namespace zepa {

class QtTransfers : public Transfers {
public:
    explicit QtTransfers(const Files& files);
    ~QtTransfers() override;
    QtTransfers(const QtTransfers&) = delete;
    QtTransfers& operator=(const QtTransfers&) = delete;
    bool fetch(const QString& address, const QString& file, const Progress& progress) override;

private:
    const Files& files_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

} // namespace zepa
