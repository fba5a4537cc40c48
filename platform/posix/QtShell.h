#pragma once

#include "platform/Files.h"
#include "platform/Shell.h"

namespace zepa {

// What the shell does with a target.
enum class ShellAction {
    Nothing,        ///< names nothing here, or a program that cannot run
    WebAddress,     ///< handed to the system's browser
    Document,       ///< a file or folder for the desktop's opener
    NativeProgram,  ///< started as it is
    WindowsProgram, ///< started through wine
};

// Opens a text as the shell's "OPEN" verb would, by name: a file named as a program (".exe",
// ".com") is started, a Windows program through wine and a native one as it is; every other
// file, folder or address goes to the desktop's opener.
class QtShell : public Shell {
public:
    explicit QtShell(const Files& files) : files_(files) {}
    bool open(const QString& target, const QString& parameters, const QString& folder) override;
    bool isProgram(const QString& target) const override;
    ShellAction actionFor(const QString& target) const;
    bool run(const QString& program, const QStringList& arguments, const QString& folder) override;

private:
    // The host path of a local target, a "file:" address among them; empty when it names nothing.
    QString hostOf(const QString& target) const;
    const Files& files_;
};

} // namespace zepa
