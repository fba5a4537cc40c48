#pragma once

#include "platform/Dialogs.h"
#include "platform/Files.h"

namespace zepa {

// Message boxes and file dialogs; paths cross the seam in Windows form.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(const Files& files) : files_(files) {}
    bool askYesNo(const QString& text) override;
    void message(const QString& text) override;
    void error(const QString& text) override;
    QStringList openFiles(const QString& title, const QString& filter,
                          const QString& folder) override;
    SaveAnswer saveFile(const SaveRequest& request) override;

private:
    const Files& files_;
};

} // namespace zepa
