#pragma once

#include "check/CheckReport.h"
#include "check/MaterialCheck.h"
#include "kernel/MainState.h"
#include "navigation/LinkDecision.h"
#include "platform/Files.h"

#include <QHash>
#include <QString>

namespace zepa {

// The report's line for one link: the row of the filter that takes it, what that row would do
// with it, and whether what the row needs is there.
class LinkDescription {
public:
    LinkDescription(const Files& files, const MainState& state, const ProgramProbe& probe);

    CheckLine describe(const LinkDecision& d, int at, const QString& label, const QString& link);

private:
    static void describePage(const LinkReading& r, CheckLine& l);
    void describeProgram(const LinkReading& r, CheckLine& l);
    void describeList(const LinkDecision& d, CheckLine& l) const;
    // What is wrong with a program as the shell would start it, asked once for each: material
    // links to the same tool from many pages.
    QString probed(const QString& program);

    const Files& files_;
    const MainState& state_;
    const ProgramProbe& probe_;
    QHash<QString, QString> probes_;
};

} // namespace zepa
