/*
 * Drives the main window's browser through real page loads and checks what the address bar, the
 * page buttons and the fake shell show for them. The fixture writes a few small pages and a
 * project file into a temporary folder; a test then navigates through the form, a script in the
 * page or the address bar. Loading is asynchronous, so a test polls until a state appears before
 * it asserts, and pauses for a fixed time where it checks that something does not happen.
 */
#include "MainWindowFixture.h"
#include "fakes/Widgets.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <functional>
#include <gtest/gtest.h>

using namespace zepa;
using namespace zepa::testing;

namespace {

// Checks the condition before the clock, so one that already holds returns at once and even a
// timeout of 0 gets one try. The short waits keep the event loop turning; without them no load or
// signal would arrive.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}

class BrowserEventsTest : public MainWindowFixture {
protected:
    // The base class has built the window before this body runs, so the paths set here reach the
    // state object after the window was constructed over it.
    BrowserEventsTest() {
        dir.write(QStringLiteral("m/one.html"), "<title>one</title><p>one</p>");
        dir.write(QStringLiteral("m/two.html"), "<title>two</title><p>two</p>");
        dir.write(QStringLiteral("m/p.vnx"), "FD 10");
        // Its load event comes a good while after its address has passed the filter.
        dir.write(QStringLiteral("m/slow.html"),
                  "<title>slow</title><script>var t = Date.now(); while (Date.now() - t < 700) "
                  "{}</script><p>slow</p>");
        dir.write(QStringLiteral("V/vuno.exe"), "stand-in");
        state.VUNOEXE = dir.win(QStringLiteral("V/vuno.exe"));
        state.ZEPAHOZON = dir.win(QStringLiteral("save")) + QLatin1Char('\\');
    }
    // The address bar's form of a page in the material folder.
    QString address(const QString& name) const {
        return QStringLiteral("file:///") +
               dir.win(QStringLiteral("m/") + name).replace(u'\\', u'/');
    }
    QString addressBar() { return child<QLineEdit>(form, "Edit2").text(); }
    bool backEnabled() { return child<QToolButton>(form, "SpeedButton2").isEnabled(); }
    bool forwardEnabled() { return child<QToolButton>(form, "SpeedButton4").isEnabled(); }
    // Navigates and waits until the page has finished loading.
    bool open(const QString& name) {
        // The spy is connected before navigating, so that even a very quick load is counted.
        QSignalSpy loaded(child<WebBrowser>(form, "WebBrowser1").page(),
                          &QWebEnginePage::loadFinished);
        form.navigate(dir.win(QStringLiteral("m/") + name));
        // Any loadFinished ends the wait, whether the load succeeded or not; the comparison with
        // the expected address then decides. On a timeout the address is not looked at.
        return waitUntil([&] { return !loaded.isEmpty(); }) && addressBar() == address(name);
    }
    void runScript(const QString& script) {
        // The call returns before the script has run, so callers have to wait for its effect.
        child<WebBrowser>(form, "WebBrowser1").page()->runJavaScript(script);
    }
};

} // namespace

TEST_F(BrowserEventsTest, PageButtonsFollowTheHistoryFromTheFirstNavigationOn) {
    // Both buttons start enabled although there is no history yet; the first navigation is what
    // brings them in line with it.
    EXPECT_TRUE(backEnabled());
    EXPECT_TRUE(forwardEnabled());
    ASSERT_TRUE(open(QStringLiteral("one.html"))) << addressBar().toStdString();
    EXPECT_FALSE(backEnabled());
    EXPECT_FALSE(forwardEnabled());

    ASSERT_TRUE(open(QStringLiteral("two.html"))) << addressBar().toStdString();
    EXPECT_TRUE(backEnabled());
    EXPECT_FALSE(forwardEnabled());

    child<QToolButton>(form, "SpeedButton2").click();
    ASSERT_TRUE(waitUntil([&] { return addressBar() == address(QStringLiteral("one.html")); }));
    // Waited for on its own, because the buttons need not change in the same moment as the
    // address.
    EXPECT_TRUE(waitUntil([&] { return !backEnabled() && forwardEnabled(); }));
}

TEST_F(BrowserEventsTest, ACancelledLinkNeverShowsInTheAddressBar) {
    ASSERT_TRUE(open(QStringLiteral("one.html"))) << addressBar().toStdString();
    // The relative link resolves against one.html, so it names m/p.vnx, the path the shell is
    // expected to receive.
    runScript(QStringLiteral("location.href = 'p.vnx';"));
    ASSERT_TRUE(waitUntil([&] { return !test.shell.runs.empty(); }));
    EXPECT_EQ(test.shell.runs.front().arguments, QStringList{dir.win(QStringLiteral("m/p.vnx"))});
    // Gives a late address change time to show; the shell's run alone would not prove that the bar
    // stays unchanged.
    QTest::qWait(300);
    EXPECT_EQ(addressBar(), address(QStringLiteral("one.html")));
}

TEST_F(BrowserEventsTest, ANewWindowRequestShowsItsAddressAndOpensAPlainWindow) {
    ASSERT_TRUE(open(QStringLiteral("one.html"))) << addressBar().toStdString();
    runScript(QStringLiteral("window.open('two.html');"));
    QWebEngineView* opened = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Looked up anew on each pass, since the window appears some time after the script asks
        // for it. The assertion around the wait keeps the later lines from using a null pointer.
        opened = form.findChild<QWebEngineView*>(QStringLiteral("NewWindow"));
        return opened != nullptr && opened->isVisible();
    }));
    EXPECT_EQ(addressBar(), address(QStringLiteral("two.html")));
    // Found among the form's children, yet a top-level window of its own.
    EXPECT_TRUE(opened->isWindow());
    // The plain window's page is no filtered one: its links are its own.
    EXPECT_EQ(qobject_cast<WebPage*>(opened->page()), nullptr);
    ASSERT_TRUE(waitUntil([&] { return opened->url().fileName() == QStringLiteral("two.html"); }));
    // The main browser stays where it was.
    EXPECT_EQ(child<WebBrowser>(form, "WebBrowser1").url().fileName(), QStringLiteral("one.html"));
}

TEST_F(BrowserEventsTest, WorkThatWaitsForTheFirstPageRunsOnceAfterItsLoad) {
    int runs = 0;
    mainWindow.firstPage = [&runs] { ++runs; };
    ASSERT_TRUE(open(QStringLiteral("one.html"))) << addressBar().toStdString();
    // The work may come later than loadFinished, so it gets its own wait before the second page is
    // opened.
    ASSERT_TRUE(waitUntil([&] { return runs > 0; }, 5000));
    ASSERT_TRUE(open(QStringLiteral("two.html"))) << addressBar().toStdString();
    // Time for a wrong second run to show up in the count.
    QTest::qWait(600);
    EXPECT_EQ(runs, 1);
}

TEST_F(BrowserEventsTest, APageFinishingItsLoadLeavesThePupilsTypingAndSelectionInTheAddressBar) {
    auto& bar = child<QLineEdit>(form, "Edit2");
    QWebEnginePage* page = child<WebBrowser>(form, "WebBrowser1").page();
    ASSERT_TRUE(open(QStringLiteral("one.html"))) << addressBar().toStdString();
    const QString typed = QStringLiteral("two.html");
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
        std::function<void()> check;
    };
    // Each case acts in the gap between the address appearing and the load finishing, which
    // slow.html holds open with its 700 ms script, and checks afterwards that the late load event
    // left the bar alone.
    const Case cases[] = {
        {"typed", [&] { QTest::keyClicks(&bar, typed); },
         [&] { EXPECT_EQ(addressBar(), address(QStringLiteral("slow.html")) + typed); }},
        {"selected", [&] { bar.selectAll(); },
         [&] { EXPECT_EQ(bar.selectedText(), address(QStringLiteral("slow.html"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new spy for each case, so that the previous case's load does not count.
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        form.navigate(dir.win(QStringLiteral("m/slow.html")));
        ASSERT_TRUE(
            waitUntil([&] { return addressBar() == address(QStringLiteral("slow.html")); }));
        // Puts the cursor at the end without a selection, so typed text is appended: the bar then
        // reads the address of slow.html followed directly by two.html.
        bar.end(false);
        c.meanwhile();
        // If the load had already finished, the check below would prove nothing, so the case fails
        // here instead.
        ASSERT_TRUE(loaded.isEmpty()) << "the page loaded before the pupil was done";
        ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }));
        c.check();
    }
    // The next page's address replaces what was typed.
    QTest::keyClicks(&bar, typed);
    // open compares the bar with the full file address, so the typed text cannot satisfy it by
    // itself.
    ASSERT_TRUE(open(QStringLiteral("two.html"))) << addressBar().toStdString();
}

// Enter in the address bar does what the go button ("URLを開く") does, with either Enter key;
// typing alone goes nowhere.
TEST_F(BrowserEventsTest, EnterInTheAddressBarGoesWhereTheGoButtonGoes) {
    auto& bar = child<QLineEdit>(form, "Edit2");
    WebBrowser& browser = child<WebBrowser>(form, "WebBrowser1");
    ASSERT_TRUE(open(QStringLiteral("one.html"))) << addressBar().toStdString();
    // Replaces the bar's whole text, then checks that the browser is still on one.html, so the
    // browser has to be there before every call. A key of 0 only types.
    const auto typeAndPress = [&](const QString& text, int key) {
        bar.selectAll();
        QTest::keyClicks(&bar, text);
        QTest::qWait(300);
        EXPECT_EQ(browser.url().fileName(), QStringLiteral("one.html")) << "not before the key";
        if (key != 0) QTest::keyClick(&bar, Qt::Key(key));
    };
    typeAndPress(dir.win(QStringLiteral("m/two.html")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return browser.url().fileName() == QStringLiteral("two.html"); }));
    // Back to one.html, where the next typeAndPress expects the browser to be.
    child<QToolButton>(form, "SpeedButton2").click();
    ASSERT_TRUE(waitUntil([&] { return browser.url().fileName() == QStringLiteral("one.html"); }));

    // Through the filter, as the button's navigation goes: a project opens in VUNO.
    typeAndPress(dir.win(QStringLiteral("m/p.vnx")), Qt::Key_Enter);
    ASSERT_TRUE(waitUntil([&] { return !test.shell.runs.empty(); }));
    EXPECT_EQ(test.shell.runs.front().arguments, QStringList{dir.win(QStringLiteral("m/p.vnx"))});

    // The button itself, for comparison.
    typeAndPress(dir.win(QStringLiteral("m/two.html")), 0);
    child<QToolButton>(form, "SpeedButton11").click();
    ASSERT_TRUE(waitUntil([&] { return browser.url().fileName() == QStringLiteral("two.html"); }));
}
