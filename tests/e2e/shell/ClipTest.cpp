/*
 * Runs the program twice over one folder to show that a clipped address outlasts a restart. The
 * first run types an address into the bar and clips it, which writes clip.txt in the save folder.
 * The second run must then request that address, and the server's request log, shared by both
 * runs, tells which pages were opened.
 */
#include "Harness.h"
#include "ProgramFixture.h"

#include <gtest/gtest.h>

using namespace zepa::e2e;

namespace {

const int kStartTimeout = 60000;

using ClipE2E = ProgramFixture;

} // namespace

// A pupil edits the address by hand, clips it, closes ZEPA; the next start opens that page.
TEST_F(ClipE2E, AnEditedAddressClippedOpensFirstAtTheNextStart) {
    layout.vuno("P", QString::fromUtf8("<TATE>600</TATE><YOKO>800</YOKO>"
                                       "<OPEN1>index.html</OPEN1><NAME>作品</NAME>"));
    layout.page("P/index.html", server.url("/beacon/start"));
    const QString program = layout.program("P/zepa");
    const QString saveFolder = layout.win(QString::fromUtf8("P/作品/"));
    const QString edited = server.url("/beacon/edited");

    {
        // The block ends the first run's object before the second is created; layout and server
        // live on, and with them clip.txt and the request log.
        ProgramRun run(display, layout, &opener);
        run.start(program, layout.host("P"));
        const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
        ASSERT_NE(window, 0u) << run.output().toStdString();
        ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/start"); }, kStartTimeout));
        const QRect frame = screen.geometry(window);
        // The address field, then the clip button, second from the right of the address bar.
        screen.click(frame.x() + 200, frame.y() + 12);
        // Selects the old address so that the typed one replaces it.
        screen.pressKey(window, "ctrl+a");
        screen.typeText(window, edited);
        // Counted from the right edge, so it follows the window's width: a frame at x 0 and 800
        // wide has right() 799, giving x 761.
        screen.click(frame.right() - 4 - 23 - 11, frame.y() + 12);
        ASSERT_TRUE(waitFor(
            [&] { return layout.read(QString::fromUtf8("P/作品/clip.txt")) == edited.toUtf8(); },
            20000))
            << layout.read(QString::fromUtf8("P/作品/clip.txt")).toStdString();
        // Checked only after clip.txt holds the address, when the click has taken effect.
        EXPECT_FALSE(server.requested("/beacon/edited")) << "clipping does not open the page";
        ASSERT_TRUE(screen.closeWindow(window));
        ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
    }

    ProgramRun run(display, layout, &opener);
    run.start(program, layout.host("P"));
    const quint32 window = screen.waitForWindow(saveFolder, kStartTimeout);
    ASSERT_NE(window, 0u) << run.output().toStdString();
    ASSERT_TRUE(waitFor([&] { return server.requested("/beacon/edited"); }, kStartTimeout))
        << "the clipped page did not open first";
    // The log still holds the first run's request, so a count of 1 means the second run had not
    // asked for the start page by then.
    EXPECT_EQ(server.requests().count("/beacon/start"), 1) << "only the first run's start page";
    ASSERT_TRUE(screen.closeWindow(window));
    ASSERT_TRUE(run.waitForExit(20000)) << run.output().toStdString();
}
