#include "navigation/NavigationOrigins.h"

#include "platform/LocalTarget.h"

#include <algorithm>

namespace zepa {

namespace {

// Only a "file:" address reaches the interceptor: Chromium loads no drive or share form itself.
bool isFileAddress(const QString& URL) {
    return addressScheme(URL) == QLatin1String("file");
}

// The document's address without its fragment: what a reload asks for again.
QString documentOf(const QString& address) {
    return address.left(address.indexOf(u'#'));
}

// Deferred navigations that never reached the interceptor (Chromium refused them) are few; a
// bound keeps a page that tries many from growing the list.
constexpr std::size_t kDeferredKept = 64;

} // namespace

Initiator NavigationOrigins::ofPage(const QString& address) {
    if (address.isEmpty()) return Initiator::None;
    return isLocalTarget(address) ? Initiator::LocalPage : Initiator::WebPage;
}

Initiator NavigationOrigins::ofFrame(const QString& initiator, const QString& page) const {
    const Initiator origin = ofPage(initiator);
    if (origin == Initiator::WebPage && ofPage(page) == Initiator::LocalPage)
        return Initiator::WebFrame;
    return origin;
}

NavigationOrigins::Question NavigationOrigins::ask(const QString& URL, NavigationKind kind,
                                                   bool mainFrame, const QString& page) {
    Question question;
    NavigationRequest& request = question.request;
    request.URL = URL;
    request.mainFrame = mainFrame;
    request.kind = kind;
    if (mainFrame) {
        if (kind == NavigationKind::Typed) {
            if (written_) {
                request.kind = NavigationKind::PageWritten;
                request.initiator = *written_;
            }
            written_.reset();
            return question;
        }
        // Qt reports a server's redirect, and also a page's own reload or replacement of its
        // entry, as a redirect. A server's redirect follows the request that the interceptor
        // saw last and that never became the page: it counts as started by that address.
        if (kind == NavigationKind::Redirect) {
            if (documentOf(URL) == documentOf(page)) {
                request.kind = NavigationKind::Reload;
            } else {
                request.initiator = ofPage(lastMainRequest_.isEmpty() ? page : lastMainRequest_);
                return question;
            }
        }
        if ((request.kind == NavigationKind::BackForward ||
             request.kind == NavigationKind::Reload) &&
            std::exchange(pupilHistory_, false)) {
            request.kind = NavigationKind::Typed;
            return question;
        }
        request.initiator = ofPage(page);
        return question;
    }
    // A server's redirect of a frame to a "file:" address Chromium refuses itself: what reaches
    // the interceptor so is a page's own doing, and its initiator is the engine's record.
    if (isLocalTarget(URL) && isFileAddress(URL)) {
        if (deferred_.size() == kDeferredKept) deferred_.erase(deferred_.begin());
        deferred_.emplace_back(URL, kind);
        question.deferred = true;
        return question;
    }
    // A frame's navigation counts as its own page's: a web frame's, once the page holds one.
    const Initiator main = ofPage(page);
    request.initiator = webFrameSeen_ && main == Initiator::LocalPage ? Initiator::WebFrame : main;
    if (request.kind == NavigationKind::Typed) request.kind = NavigationKind::Script;
    return question;
}

NavigationOrigins::Record NavigationOrigins::record(const QString& URL, bool mainFrame,
                                                    const QString& initiator, const QString& page) {
    Record record;
    const bool local = isLocalTarget(URL);
    if (mainFrame) {
        // A new document: the frames seen were the last one's.
        webFrameSeen_ = false;
        lastMainRequest_ = URL;
        record.block = local && !initiator.isEmpty() && ofPage(initiator) != Initiator::LocalPage;
        return record;
    }
    if (!local) webFrameSeen_ = true;
    const auto pending = std::find_if(deferred_.begin(), deferred_.end(),
                                      [&](const auto& entry) { return entry.first == URL; });
    if (pending != deferred_.end()) {
        NavigationRequest request;
        request.URL = URL;
        request.kind =
            pending->second == NavigationKind::Typed ? NavigationKind::Script : pending->second;
        request.mainFrame = false;
        request.initiator = ofFrame(initiator, page);
        deferred_.erase(pending);
        record.deferred = request;
        return record;
    }
    record.block = local && ofFrame(initiator, page) != Initiator::LocalPage;
    return record;
}

} // namespace zepa
