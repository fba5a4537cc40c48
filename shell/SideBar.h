#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "kernel/TextFiles.h"
#include "kernel/WorkerReply.h"
#include "launcher/Openers.h"
#include "platform/Platform.h"

#include <memory>

namespace zepa {

// The first "NEW" + n + ".vnx" (n = 1, 2, …) that names nothing in `folder`, whatever the
// case of the names already there: a gap left by a deleted work is filled first.
QString newWorkName(const Files& files, const QString& folder);
// Claims the first free "NEW" + n + ".vnx" in `folder` with `content`: a name another pupil
// takes at the same moment is passed over for the next n. The name, also when nothing could be
// created there.
QString claimNewWork(Files& files, const QString& folder, const QByteArray& content);

// The hint of the clip button with a clip set or without.
QString clipButtonHint(bool clipSet);
// The open-clip button shown with its hint while a clip file exists, else hidden with the
// hint of the start page it then opens.
void showOpenClipButton(MainWindowPort& window, bool shown);

// What the side bar's and the address bar's buttons do, apart from the page commands and the
// drawing board. While the start-up has not composed the save folder, the actions that need
// it refuse with the default beep.
class SideBar {
public:
    SideBar(MainState& state, TextFiles& text, Platform& platform, MainWindowPort& window,
            Openers& openers);

    SideBar(const SideBar&) = delete;
    SideBar& operator=(const SideBar&) = delete;
    ~SideBar();

    // SpeedButton6: a copy of VUNO's template under the first free name, opened in VUNO. The
    // claim runs on a worker thread where the files may hang (a share whose server stopped
    // answering): the window keeps serving events, and VUNO starts once the work is there. A
    // claim that fails says so in one sentence; one that outlives the window is dropped.
    void newWork();
    // SpeedButton7 on release: the open-works dialog, where RFLG says.
    void openWorks();
    // SpeedButton9 on release: clips `address` (left) or clears the clip (right, RFLG).
    // Throws FileError when the clip file cannot be written; what was set before stays.
    void clipRelease(const QString& address);
    // SpeedButton10: the clipped address, else the start address; empty when there is neither.
    QString clipTarget() const;
    // SpeedButton13 (kanji) and SpeedButton14 (hiragana). Throws FileError when Vuno.ini
    // cannot be written; the buttons then stay as they were.
    void switchVunoMenu(bool kanji);
    // SpeedButton5: the address to the system's own handler; a program is refused.
    void openOutside(const QString& address);

private:
    bool refuseWithoutSaveFolder();
    void newWorkClaimed(const QString& name, bool failed);
    void clip(const QString& address);
    void clearClip();
    void showClipState();

    MainState& state_;
    TextFiles& text_;
    Platform& platform_;
    MainWindowPort& window_;
    Openers& openers_;
    std::shared_ptr<WorkerReply> reply_;
    bool claiming_ = false;
};

} // namespace zepa
