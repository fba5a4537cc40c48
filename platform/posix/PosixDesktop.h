#pragma once

#include "platform/Desktop.h"
#include "platform/Files.h"

namespace zepa {

// The desktop folder, the clock and the program file of this host.
class PosixDesktop : public Desktop {
public:
    explicit PosixDesktop(const Files& files) : files_(files) {}
    QString desktopFolder() const override;
    QString nowText() const override;
    QString programFile() const override;

private:
    const Files& files_;
};

} // namespace zepa
