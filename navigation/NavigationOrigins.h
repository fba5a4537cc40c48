#pragma once

#include "navigation/LinkDecision.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace zepa {

// Who started each navigation of the main window's browser, from the engine's own record: the
// address of the document in the main frame as the browser parsed it, the request
// interceptor's initiator of every frame request, and which of ZEPA's own navigations the pupil
// asked for. Never from an address's text beyond its scheme.
//
// Chromium asks acceptNavigationRequest first and the interceptor afterwards, and only about a
// navigation that acceptNavigationRequest let go on. So a frame's navigation to a local file,
// whose initiator only the interceptor knows, is let go on unjudged and judged there: blocked
// unless the filter, then told who asked, lets it load. Every other navigation is judged at
// once; the interceptor then blocks any that the web started towards a local target.
class NavigationOrigins {
public:
    // What a document at `address` (as the browser reports it) counts as; None when empty.
    static Initiator ofPage(const QString& address);

    // ZEPA's next load of the main frame is text that `writer` wrote into the address bar or the
    // clip: it counts as started by that page.
    void nextLoadWrittenBy(Initiator writer) { written_ = writer; }
    // ZEPA's next load is its own.
    void nextLoadOwn() { written_.reset(); }
    // The pupil pressed back, forward or reload on the side bar.
    void pupilStepsHistory() { pupilHistory_ = true; }
    // Whether a web document was seen in a frame of the page in the main frame.
    bool webFrameSeen() const { return webFrameSeen_; }

    struct Question {
        NavigationRequest request;
        bool deferred = false; ///< let it go on: the interceptor judges it
    };
    // acceptNavigationRequest's navigation to `URL`; `page` is the main frame's address now.
    Question ask(const QString& URL, NavigationKind kind, bool mainFrame, const QString& page);

    struct Record {
        std::optional<NavigationRequest> deferred; ///< to ask the filter now; block on "no"
        bool block = false;                        ///< the web asked for a local target
    };
    // The interceptor's record of a frame request; `initiator` is the origin the engine gives
    // (empty when it has none).
    Record record(const QString& URL, bool mainFrame, const QString& initiator,
                  const QString& page);

private:
    Initiator ofFrame(const QString& initiator, const QString& page) const;

    std::optional<Initiator> written_;
    bool pupilHistory_ = false;
    bool webFrameSeen_ = false;
    QString lastMainRequest_; ///< the main frame's request that the interceptor saw last
    std::vector<std::pair<QString, NavigationKind>> deferred_;
};

} // namespace zepa
