/*
 * Turns SIGTERM and SIGHUP into a call on the event loop, and process exit into a last call. The
 * handler sends a byte through a socket pair, whose notifier then runs signalled(). Exit goes
 * through atExit() to the object in `armed`.
 */
#include "platform/posix/SessionEnd.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zepa {

namespace {

// The handler may only write a byte; the event loop reads it and does the rest.
int signalPipe[2] = {-1, -1};
SessionEnd* armed = nullptr;

void onSignal(int sig) {
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, nullptr);
}

} // namespace

SessionEnd::SessionEnd(std::function<void()> close, std::function<void()> lastWords)
    : close_(std::move(close)), lastWords_(std::move(lastWords)) {
    // The static registers atExit() once per process; `armed` decides whose words run.
    static const bool registered = std::atexit(&SessionEnd::atExit) == 0;
    if (registered) armed = this;
    // A later object reuses the pair. If none can be made, only the exit path works.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SessionEnd::signalled);
    // Installed last, when the pair they write to exists.
    handle(SIGTERM, onSignal);
    handle(SIGHUP, onSignal);
}

SessionEnd::~SessionEnd() {
    handle(SIGTERM, SIG_DFL);
    handle(SIGHUP, SIG_DFL);
    if (armed == this) armed = nullptr;
}

void SessionEnd::signalled() {
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
    // A session that insists is not kept waiting by a close that hangs.
    handle(SIGTERM, SIG_DFL);
    handle(SIGHUP, SIG_DFL);
    notifier_->setEnabled(false);
    if (close_) close_();
}

void SessionEnd::atExit() {
    // Cleared before the call, so the words run once.
    SessionEnd* end = armed;
    armed = nullptr;
    if (end && end->lastWords_) end->lastWords_();
}

} // namespace zepa
