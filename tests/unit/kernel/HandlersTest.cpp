#include "kernel/Handlers.h"
#include "fakes/FakePlatform.h"
#include "kernel/Errors.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace zepa;
using namespace zepa::testing;

// A failure the pupil must see ends the step with its words in the error box, after the
// caller's own last work; any other failure is not the handler's to show.
TEST(Handlers, AGuardedStepStopsAtAFailureAndShowsItAfterTheLastWork) {
    FakeDialogs dialogs;
    QStringList events;
    const auto beforeBox = [&] { events << QStringLiteral("before box"); };
    guarded([&] { events << QStringLiteral("step"); }, dialogs, lcShell, "Stopped:", beforeBox);
    EXPECT_EQ(events, QStringList{QStringLiteral("step")});
    EXPECT_TRUE(dialogs.errors.isEmpty());

    guarded(
        [&] {
            throw FileError(QStringLiteral("開けません"), QStringLiteral("C:\\a.txt"));
            events << QStringLiteral("after the throw");
        },
        dialogs, lcShell, "Stopped:",
        [&] {
            EXPECT_TRUE(dialogs.errors.isEmpty()) << "the box comes last";
            beforeBox();
        });
    EXPECT_EQ(events, (QStringList{QStringLiteral("step"), QStringLiteral("before box")}));
    EXPECT_EQ(dialogs.errors, QStringList{QStringLiteral("開けません")});

    EXPECT_THROW(guarded([] { throw std::logic_error("not ours"); }, dialogs, lcShell, "Stopped:"),
                 std::logic_error);
    EXPECT_EQ(dialogs.errors.size(), 1);
}

// Queued work asks whether the window started closing when it runs, not when it was queued,
// and goes with its owner.
TEST(Handlers, LaterWorkRunsFromTheEventLoopUnlessClosingByThen) {
    int argc = 1;
    char name[] = "handlers";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool closing = false;
    QStringList ran;
    auto owner = std::make_unique<QObject>();
    const auto isClosing = [&] { return closing; };
    later(owner.get(), isClosing, [&] { ran << QStringLiteral("open"); });
    EXPECT_TRUE(ran.isEmpty()) << "not inside the call";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{QStringLiteral("open")});

    later(owner.get(), isClosing, [&] { ran << QStringLiteral("closed"); });
    closing = true;
    QCoreApplication::processEvents();
    closing = false;
    later(owner.get(), isClosing, [&] { ran << QStringLiteral("owner gone"); });
    owner.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{QStringLiteral("open")});
}
