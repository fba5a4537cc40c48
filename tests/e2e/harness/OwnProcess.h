#pragma once

// Signals for the processes a test started, by a pid read from a log or kept from earlier.
// Process ids wrap around quickly on a busy machine: by the time a test cleans up, a pid it
// noted may belong to an unrelated process (another test, a pupil of the class run).

#include <QString>

namespace zepa::e2e {

// The process `pid` names at construction, held by a descriptor that keeps naming it, never
// a later holder of the id; held only when it carries `marker` (a folder of the test's own, or
// the path of the log its stand-ins write) in its command line or its environment.
class OwnProcess {
public:
    OwnProcess(qint64 pid, const QString& marker);
    ~OwnProcess();
    OwnProcess(const OwnProcess&) = delete;
    OwnProcess& operator=(const OwnProcess&) = delete;
    bool held() const { return descriptor_ >= 0; }
    // False when nothing was sent: not held, or ended.
    bool signal(int signal) const;
    // True once the held process has ended (or none is held).
    bool ended() const;

private:
    int descriptor_ = -1;
};

// Sends `signal` to `pid` only while that process carries `marker` (a folder of the test's own,
// or the path of the log its stand-ins write) in its command line or its environment. False
// when nothing was sent: the pid is free, a zombie's, or another's; a pid of 0 or below, which
// kill() would take for a whole process group, is refused.
bool signalOwn(qint64 pid, int signal, const QString& marker);

// Sends `signal` to the process group `leader` leads, only while the leader is still the
// test's own as for signalOwn() and still leads its group. Until its parent reaps it, the
// leader holds its id, so the group's id cannot pass to another meanwhile.
bool signalOwnGroup(qint64 leader, int signal, const QString& marker);

} // namespace zepa::e2e
