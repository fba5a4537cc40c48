#include "navigation/NavigationOrigins.h"

#include <gtest/gtest.h>

using namespace zepa;

namespace {

const QString kLocalPage = QStringLiteral("file:///Z:/base/index.html");
const QString kWebPage = QStringLiteral("http://127.0.0.1:9/w/index.html");
const QString kLocalFile = QStringLiteral("file:///Z:/base/a.vnx");
const QString kWebFile = QStringLiteral("http://127.0.0.1:9/w/a.vnx");

} // namespace

// What a page's address makes it: its scheme alone.
TEST(NavigationOrigins, APageIsLocalByItsSchemeAlone) {
    EXPECT_EQ(NavigationOrigins::ofPage(kLocalPage), Initiator::LocalPage);
    EXPECT_EQ(NavigationOrigins::ofPage(kWebPage), Initiator::WebPage);
    EXPECT_EQ(NavigationOrigins::ofPage(kWebPage + QStringLiteral("#file:///Z:/a")),
              Initiator::WebPage);
    EXPECT_EQ(NavigationOrigins::ofPage(kWebPage + QStringLiteral("?file:///Z:/a")),
              Initiator::WebPage);
    EXPECT_EQ(NavigationOrigins::ofPage(QStringLiteral("null")), Initiator::WebPage);
    EXPECT_EQ(NavigationOrigins::ofPage(QString()), Initiator::None);
}

// Chromium asks acceptNavigationRequest first and the interceptor after it, and only about what
// acceptNavigationRequest let go on: a frame's navigation to a local file is let go on unjudged,
// and the interceptor's record of who asked decides it.
TEST(NavigationOrigins, AFramesLocalNavigationWaitsForTheEnginesRecordOfWhoAsked) {
    struct Case {
        const char* what;
        QString page, initiator;
        Initiator judged;
    } cases[] = {
        {"the local page's own", kLocalPage, QStringLiteral("file:///"), Initiator::LocalPage},
        {"a web frame of the local page", kLocalPage, QStringLiteral("http://127.0.0.1:9"),
         Initiator::WebFrame},
        {"a frame of a web page", kWebPage, QStringLiteral("http://127.0.0.1:9"),
         Initiator::WebPage},
        {"no record", kLocalPage, QString(), Initiator::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavigationOrigins origins;
        const auto question = origins.ask(kLocalFile, NavigationKind::Link, false, c.page);
        EXPECT_TRUE(question.deferred);
        const auto record = origins.record(kLocalFile, false, c.initiator, c.page);
        ASSERT_TRUE(record.deferred);
        EXPECT_EQ(record.deferred->initiator, c.judged);
        EXPECT_EQ(record.deferred->kind, NavigationKind::Link);
        EXPECT_FALSE(record.deferred->mainFrame);
        // Asked once: the same request again is the guard's, which lets only a local page by.
        const auto again = origins.record(kLocalFile, false, c.initiator, c.page);
        EXPECT_FALSE(again.deferred);
        EXPECT_EQ(again.block, c.judged != Initiator::LocalPage);
    }
}

// A navigation the filter judges at once: the main frame's by its page, a frame's web target by
// its page, or by a web frame once the page holds one.
TEST(NavigationOrigins, OtherNavigationsAreJudgedAtOnceByThePageThatShowsThem) {
    NavigationOrigins origins;
    auto q = origins.ask(kLocalFile, NavigationKind::Link, true, kWebPage);
    EXPECT_FALSE(q.deferred);
    EXPECT_EQ(q.request.initiator, Initiator::WebPage);
    q = origins.ask(kLocalFile, NavigationKind::Form, true, kLocalPage);
    EXPECT_EQ(q.request.initiator, Initiator::LocalPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Form);
    q = origins.ask(kWebFile, NavigationKind::Script, false, kLocalPage);
    EXPECT_FALSE(q.deferred);
    EXPECT_EQ(q.request.initiator, Initiator::LocalPage);
    // The page loads a web frame: a frame's navigation that is not deferred is the web frame's.
    origins.record(kWebPage, false, QStringLiteral("file:///"), kLocalPage);
    EXPECT_TRUE(origins.webFrameSeen());
    q = origins.ask(QStringLiteral("Z:\\base\\a.vnx"), NavigationKind::Link, false, kLocalPage);
    EXPECT_FALSE(q.deferred);
    EXPECT_EQ(q.request.initiator, Initiator::WebFrame);
    // A new document in the main frame starts without frames.
    origins.record(kLocalPage, true, QString(), kLocalPage);
    EXPECT_FALSE(origins.webFrameSeen());
}

// The main frame's requests the web asks for towards a local target are blocked; ZEPA's own
// (no initiator) and a local page's are not.
TEST(NavigationOrigins, TheInterceptorBlocksTheWebsRequestsForLocalTargets) {
    NavigationOrigins origins;
    EXPECT_TRUE(
        origins.record(kLocalFile, true, QStringLiteral("http://127.0.0.1:9"), kWebPage).block);
    EXPECT_TRUE(origins.record(kLocalFile, true, QStringLiteral("null"), kWebPage).block);
    EXPECT_FALSE(origins.record(kLocalFile, true, QStringLiteral("file:///"), kWebPage).block);
    EXPECT_FALSE(origins.record(kLocalFile, true, QString(), kWebPage).block);
    EXPECT_FALSE(
        origins.record(kWebFile, true, QStringLiteral("http://127.0.0.1:9"), kWebPage).block);
}

// A server's redirect counts as started by the address it redirects from, across every hop;
// Qt's "redirect" for a page's own reload is a reload.
TEST(NavigationOrigins, ARedirectIsStartedByTheAddressItRedirectsFrom) {
    NavigationOrigins origins;
    // The local page's web link is let go on; the interceptor sees its request.
    origins.record(kWebFile, true, QStringLiteral("file:///"), kLocalPage);
    auto q = origins.ask(kLocalFile, NavigationKind::Redirect, true, kLocalPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Redirect);
    EXPECT_EQ(q.request.initiator, Initiator::WebPage);
    // A second hop, from another web address.
    origins.record(QStringLiteral("http://127.0.0.1:9/second"), true, QStringLiteral("file:///"),
                   kLocalPage);
    q = origins.ask(kLocalFile, NavigationKind::Redirect, true, kLocalPage);
    EXPECT_EQ(q.request.initiator, Initiator::WebPage);
    // A reload reported as a redirect: the page's own.
    origins.record(kLocalPage, true, QString(), kLocalPage);
    q = origins.ask(kLocalPage + QStringLiteral("#top"), NavigationKind::Redirect, true,
                    kLocalPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Reload);
    EXPECT_EQ(q.request.initiator, Initiator::LocalPage);
    // A local page replacing its entry with a local target.
    q = origins.ask(kLocalFile, NavigationKind::Redirect, true, kLocalPage);
    EXPECT_EQ(q.request.initiator, Initiator::LocalPage);
}

// The pupil's side-bar steps and typing are ZEPA's own; a page's history steps and the text it
// wrote count as that page's.
TEST(NavigationOrigins, ThePupilsStepsAndTypingAreZepasOwnAPagesWritingIsThePages) {
    NavigationOrigins origins;
    auto q = origins.ask(kLocalPage, NavigationKind::BackForward, true, kWebPage);
    EXPECT_EQ(q.request.kind, NavigationKind::BackForward);
    EXPECT_EQ(q.request.initiator, Initiator::WebPage);
    origins.pupilStepsHistory();
    q = origins.ask(kLocalPage, NavigationKind::BackForward, true, kWebPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Typed);
    // Once.
    q = origins.ask(kLocalPage, NavigationKind::Reload, true, kWebPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Reload);

    origins.nextLoadWrittenBy(Initiator::WebPage);
    q = origins.ask(kLocalFile, NavigationKind::Typed, true, kWebPage);
    EXPECT_EQ(q.request.kind, NavigationKind::PageWritten);
    EXPECT_EQ(q.request.initiator, Initiator::WebPage);
    q = origins.ask(kLocalFile, NavigationKind::Typed, true, kWebPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Typed);
    origins.nextLoadWrittenBy(Initiator::WebFrame);
    origins.nextLoadOwn();
    q = origins.ask(kLocalFile, NavigationKind::Typed, true, kWebPage);
    EXPECT_EQ(q.request.kind, NavigationKind::Typed);
}
