// Web or local, and who asked, for any address bytes, any initiator and any kind of navigation:
// a web address never yields a local path, and neither a web address nor a navigation that the
// web started (a web page, a web frame, a redirect from the web, text a web page wrote) ever
// reaches a row that acts on something local: a program started, a local page loaded, a local
// file opened, copied or installed.
#include "FuzzSupport.h"
#include "navigation/LinkDecision.h"
#include "navigation/LinkForms.h"
#include "navigation/NavigationOrigins.h"
#include "platform/LocalTarget.h"
#include "platform/posix/PosixFiles.h"

#include <QUrl>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

constexpr zepa::Initiator kInitiators[] = {zepa::Initiator::None, zepa::Initiator::LocalPage,
                                           zepa::Initiator::WebPage, zepa::Initiator::WebFrame};
constexpr zepa::NavigationKind kKinds[] = {
    zepa::NavigationKind::Link,   zepa::NavigationKind::Script,
    zepa::NavigationKind::Form,   zepa::NavigationKind::Redirect,
    zepa::NavigationKind::Reload, zepa::NavigationKind::BackForward,
    zepa::NavigationKind::Typed,  zepa::NavigationKind::PageWritten};

// The decision acts on something local: a row, or the list fetched beside it, uses a local
// target. A step back to a local page the browser showed before loads nothing new.
bool actsLocally(const zepa::NavigationRequest& request, const zepa::LinkDecision& decision) {
    const bool shownBefore = request.mainFrame &&
                             request.kind == zepa::NavigationKind::BackForward &&
                             decision.row == zepa::NavigationRow::Page;
    return decision.link.local && !decision.webPageToLocal && !shownBefore;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static zepa::fuzz::Scratch& scratch = zepa::fuzz::Scratch::instance();
    static const zepa::PosixFiles files(zepa::PathMapper({{QLatin1Char('Z'), scratch.path()}}));
    static zepa::MainState state = [] {
        zepa::MainState s;
        // Real files for the local rows to find: a project, a program, a page, a folder.
        scratch.write(QStringLiteral("a.vnx"), nullptr, 0);
        scratch.write(QStringLiteral("a.exe"), nullptr, 0);
        scratch.write(QStringLiteral("a.html"), nullptr, 0);
        s.ZEPAHOZON = QStringLiteral("Z:\\save\\");
        return s;
    }();
    FuzzedDataProvider input(data, size);
    const zepa::Initiator initiator = input.PickValueInArray(kInitiators);
    const zepa::NavigationKind kind = input.PickValueInArray(kKinds);
    const bool mainFrame = input.ConsumeBool();
    state.DL = input.ConsumeBool();
    const bool fromWebPage = input.ConsumeBool();
    const QString URL = QString::fromUtf8(input.ConsumeRemainingBytesAsString());

    // The address as the filter reads it.
    zepa::NavigationRequest request{URL, kind, initiator, mainFrame};
    const zepa::LinkDecision decision = zepa::classifyNavigation(request, state, files);
    // Qt's own URL parser is the witness: a scheme of two letters or more other than "file".
    const QString scheme = QUrl(decision.link.target).scheme();
    const bool webTarget =
        scheme.size() > 1 && scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) != 0;
    if (webTarget && decision.link.local) __builtin_trap();
    if (webTarget && decision.link.path != decision.link.target) __builtin_trap();
    if (webTarget && zepa::CutNN(decision.link.target) != decision.link.target) __builtin_trap();
    const bool webAsked =
        kind != zepa::NavigationKind::Typed && initiator != zepa::Initiator::LocalPage;
    if (webAsked && actsLocally(request, decision)) __builtin_trap();

    // The same address through the browser's record of who asked: shown by a web page, or
    // asked for by a web frame's document, nothing the web starts acts locally.
    zepa::NavigationOrigins origins;
    const QString page = fromWebPage ? QStringLiteral("http://127.0.0.1/p.html")
                                     : QStringLiteral("file:///Z:/p.html");
    const QString web = QStringLiteral("http://127.0.0.1");
    const auto question = origins.ask(URL, kind, mainFrame, page);
    zepa::NavigationRequest asked = question.request;
    if (question.deferred) {
        const auto record = origins.record(URL, mainFrame, web, page);
        if (!record.deferred) __builtin_trap();
        asked = *record.deferred;
    } else if (origins.record(URL, mainFrame, web, page).block != zepa::isLocalTarget(URL)) {
        __builtin_trap();
    }
    const bool webStarted = question.deferred || fromWebPage;
    if (webStarted && asked.kind != zepa::NavigationKind::Typed &&
        actsLocally(asked, zepa::classifyNavigation(asked, state, files)))
        __builtin_trap();
    return 0;
}
