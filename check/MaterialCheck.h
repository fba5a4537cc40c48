#pragma once

#include "check/CheckReport.h"
#include "platform/AnsiCodec.h"
#include "platform/Files.h"

#include <QString>
#include <functional>

namespace zepa {

// Where and as what the program would start.
struct CheckStart {
    QString folder;        ///< Windows path of the folder it is started in, without a trailing "\"
    QString programName;   ///< its file name there: decides the layout, "_" classroom mode
    QString desktopFolder; ///< Windows path of the user's desktop
};

// Why the program at a Windows path cannot be started the way the shell would start it;
// empty when it can.
using ProgramProbe = std::function<QString(const QString& program)>;

// Checks the material that the program would use when started as `start` says: the start-up
// rules give the folders and the settings, the navigation filter's own decision judges every
// link of every local page reachable from the start pages, and the settings, the rosters and
// VUNO's folder are read as the program reads them. Nothing is written, fetched or started:
// the check sees the files through a view that changes nothing and a seam that refuses
// every other effect.
class MaterialCheck {
public:
    MaterialCheck(const Files& files, AnsiCodec& ansi, ProgramProbe probe)
        : files_(files), ansi_(ansi), probe_(std::move(probe)) {}

    CheckReport run(const CheckStart& start);

private:
    const Files& files_;
    AnsiCodec& ansi_;
    ProgramProbe probe_;
};

} // namespace zepa
