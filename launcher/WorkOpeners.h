#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "launcher/Openers.h"
#include "launcher/ProcessLaunch.h"
#include "platform/Platform.h"

#include <vector>

namespace zepa {

class WorkOpeners : public Openers {
public:
    WorkOpeners(MainState& state, Platform& platform, MainWindowPort& window,
                Sleep sleep = threadSleep());

    void SHELLVUNOE(const QString& F1, const QString& F2) override;
    void EXE123(const QString& FF, const QString& F2) override;
    void HIRAKU() override;

    // The folder the open-works dialog started in last; empty until it has been shown.
    const QString& openDialogFolder() const { return openDialogFolder_; }

private:
    // One start of VUNO; false when it failed and another start is worth trying.
    bool startOnce(const QString& F1, const QString& F2);

    MainState& state_;
    Platform& platform_;
    MainWindowPort& window_;
    Sleep sleep_;
    QString openDialogFolder_;
    // Failed starts of each running request, the innermost last: a second click can start a
    // request while the first one serves events.
    std::vector<int> failures_;
};

} // namespace zepa
