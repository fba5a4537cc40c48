#pragma once

#include "platform/Files.h"
#include "platform/Shell.h"

namespace zepa {

// Opens a text as the shell's "OPEN" verb would: a program is started (a Windows program
// through wine), anything else goes to the desktop's opener.
class QtShell : public Shell {
public:
    explicit QtShell(const Files& files) : files_(files) {}
    bool open(const QString& target, const QString& parameters, const QString& folder) override;
    bool isProgram(const QString& target) const override;
    bool run(const QString& program, const QStringList& arguments, const QString& folder) override;

private:
    const Files& files_;
};

} // namespace zepa
