#pragma once

#include "kernel/MainState.h"
#include "kernel/MainWindowPort.h"
#include "launcher/Openers.h"
#include "navigation/DesktopExport.h"
#include "navigation/Downloads.h"
#include "navigation/LinkDecision.h"
#include "navigation/LinkGrammar.h"
#include "platform/Platform.h"

#include <QObject>
#include <functional>
#include <memory>

namespace zepa {

// What the filter asks of the main window beyond the common port.
class NavigationWindow {
public:
    virtual ~NavigationWindow() = default;
    // The address bar.
    virtual void setAddressText(const QString& text) = 0;
};

// Every navigation of the main window's browser asks here first. The decision is taken at
// once and never serves window events: the beep for a missing local file and the address bar
// of a link that passes happen inside the call; everything else (notices, transfers, dialogs,
// programs) cancels the navigation and runs from the event loop afterwards, in the order the
// rows give. When that work ends in "pass", the browser is sent to the same address once more
// with a mark that lets the next request through unasked. Queued work is dropped once the main
// window has started closing.
class NavigationFilter : public QObject {
public:
    NavigationFilter(MainState& state, Platform& platform, MainWindowPort& window,
                     NavigationWindow& browser, Openers& openers, Downloads& downloads,
                     DesktopCopier& desktop);

    // True when the browser may go on with the navigation.
    bool decide(const NavigationRequest& request);

    // The question before a program from the web starts; `alreadyPresent` when the save folder
    // held it already, so that nothing was fetched. The name shows its hidden characters.
    static QString startQuestion(const QString& programName, bool alreadyPresent = false);

    // What the pupil is told when the save folder's or the material's share does not answer.
    static const QString kSilentFolder;
    // How long a click waits for that answer.
    static constexpr int kAnswerWaitMs = 1000;

    // False, with the notice, when the save folder or the material's folder gives no answer:
    // every call into them would hold the window, the browser's own look at a local page too.
    bool foldersAnswer();

private:
    struct Job;
    using JobPtr = std::shared_ptr<const Job>;

    // The request and the filter's first decision about it; changes nothing.
    JobPtr prepare(const NavigationRequest& request);
    void runFrom(const JobPtr& job, NavigationRow row);
    void runRow(const JobPtr& job, NavigationRow row);
    void fetchList(const JobPtr& job, size_t next);
    void manifest(const JobPtr& job);
    void project(const JobPtr& job);
    void material(const JobPtr& job);
    void archive(const JobPtr& job);
    void program(const JobPtr& job);
    void desktopCopy(const Job& job, const QString& VN);
    // Fetches or copies into the save folder, then runs `stored` or `failed` from the event
    // loop, unless the main window started closing meanwhile.
    void fetchThen(const QString& source, const QString& destination,
                   const std::function<void()>& stored, const std::function<void()>& failed);
    // The browser goes to the link itself, past this filter; after a failed fetch only to a web
    // address.
    void pass(const Job& job, bool afterFailedFetch = false);
    void later(std::function<void()> work);
    // Runs a step; a failure the pupil must see stops it with the error box.
    void guarded(const std::function<void()>& step);
    // Serves window events; false when the main window started closing meanwhile.
    bool serve();
    QString saveFolderFile(const Job& job, const QString& source) const;
    // A file name that hides characters is stored nowhere: true, after a beep, when
    // `destination`'s has one.
    bool hidesCharacters(const QString& destination);

    MainState& state_;
    Platform& platform_;
    MainWindowPort& window_;
    NavigationWindow& browser_;
    Openers& openers_;
    Downloads& downloads_;
    DesktopCopier& desktop_;
    QString passMark_; ///< the address sent off again after "pass", until its navigation comes
};

} // namespace zepa
