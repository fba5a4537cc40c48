#pragma once

#include "platform/Files.h"
#include "platform/Transfers.h"

class QNetworkAccessManager;

namespace zepa {

class QtTransfers : public Transfers {
public:
    explicit QtTransfers(const Files& files);
    ~QtTransfers() override;
    bool fetch(const QString& address, const QString& file, const Progress& progress) override;

private:
    const Files& files_;
    QNetworkAccessManager* manager_;
};

} // namespace zepa
