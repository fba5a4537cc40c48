#pragma once

#include "kernel/MainState.h"
#include "navigation/LinkForms.h"
#include "platform/Platform.h"

#include <QString>

namespace zepa {

// The progress window of a long copy.
class CopyProgress {
public:
    virtual ~CopyProgress() = default;
    virtual void begin() = 0;
    // Before each file; false when the pupil cancelled.
    virtual bool step(int done, int total, const QString& file) = 0;
    virtual void end() = 0;
};

// The question before the copy; "\r" stands where the line breaks.
QString exportQuestion(const QString& FF, const QString& F2, bool withVuno);

// A desktop folder name that would not be one plain folder on the desktop.
bool isRefusedDesktopName(const QString& F2);

// A folder that must not be copied to the desktop: a drive's or a share's root, a folder that
// holds the desktop (the copy would grow into itself), or one that names nothing here.
bool isRefusedSource(const QString& F1, const QString& desktop, const Files& files);

// Copies the folder F1 onto the desktop into a folder F2, after asking. With VN not empty
// (an export) VUNO's folder goes inside the copy and a copy of the running program, named
// after the folder, beside it, so that the desktop folder runs on its own.
void DTPCOPY(const QString& F1, const QString& FF, const QString& F2, const QString& VN,
             const MainState& state, Platform& platform, CopyProgress& progress);

// Where the filter sends a desktop copy or export.
class DesktopCopier {
public:
    virtual ~DesktopCopier() = default;
    // The desktop copy (VN empty) or export of a material folder; asks the pupil first.
    virtual void DTPCOPY(const QString& F1, const QString& FF, const QString& F2,
                         const QString& VN) = 0;
};

// The export above, with the program's state, the platform and the progress window bound.
class DesktopExporter final : public DesktopCopier {
public:
    DesktopExporter(const MainState& state, Platform& platform, CopyProgress& progress)
        : state_(state), platform_(platform), progress_(progress) {}
    void DTPCOPY(const QString& F1, const QString& FF, const QString& F2,
                 const QString& VN) override {
        zepa::DTPCOPY(F1, FF, F2, VN, state_, platform_, progress_);
    }

private:
    const MainState& state_;
    Platform& platform_;
    CopyProgress& progress_;
};

} // namespace zepa
