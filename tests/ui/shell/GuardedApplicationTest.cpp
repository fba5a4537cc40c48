/*
 * Throws a standard exception, a ZepaError and a plain int from timer handlers, and checks that
 * each is reported once and makes exec() return a failure status.
 */
#include "shell/GuardedApplication.h"
#include "kernel/Errors.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <stdexcept>

namespace zepa {
namespace {

// What escapes a handler is shown once and ends the event loop with a failure status,
// instead of std::terminate.
TEST(GuardedApplication, WhatEscapesAHandlerIsShownAndTheProgramEndsWithFailure) {
    // The test uses the application made in main(), since a process can have just one.
    ASSERT_NE(dynamic_cast<GuardedApplication*>(QCoreApplication::instance()), nullptr);
    QStringList shown;
    GuardedApplication::setReporter([&shown](const QString& text) { shown << text; });
    const struct {
        std::function<void()> handler;
        QString expected;
    } cases[] = {
        {[] { throw std::runtime_error("iconv cannot convert from CP932"); },
         QStringLiteral("iconv cannot convert from CP932")},
        {[] { throw ZepaError(QStringLiteral("Not enough memory")); },
         QStringLiteral("Not enough memory")},
        {[] { throw 42; }, QStringLiteral("unknown error")},
    };
    for (const auto& c : cases) {
        shown.clear();
        // The zero timer fires once exec() runs, so the exception passes through event delivery as
        // one from a real handler would.
        QTimer::singleShot(0, QCoreApplication::instance(), c.handler);
        EXPECT_EQ(QCoreApplication::exec(), EXIT_FAILURE) << c.expected.toStdString();
        ASSERT_EQ(shown.size(), 1);
        // Only the end is compared, so the report may put other text before the message.
        EXPECT_TRUE(shown[0].endsWith(c.expected)) << shown[0].toStdString();
    }
    // The reporter set above writes to a local list, so it is replaced before that list is gone.
    GuardedApplication::setReporter([](const QString&) {});
}

} // namespace
} // namespace zepa
