#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zepa::testing {

// A real SMB share on 127.0.0.1, as a school's server offers it: smbd with a private
// configuration, state and test user on a free port, mounted through smbnetfs in the
// foreground. Everything it starts runs in a session of its own (a server's exit must not
// signal the test's process group) and is stopped, by its pid, when the share goes; the mount
// goes with it. Where smbd, smbnetfs or /dev/fuse is missing, the share fails to come up and
// says why: a test on it fails, it is never skipped.
class SambaShare {
public:
    SambaShare();
    ~SambaShare();
    SambaShare(const SambaShare&) = delete;
    SambaShare& operator=(const SambaShare&) = delete;

    // Empty when the share is up, else what went wrong.
    QString failure() const { return failure_; }
    // The share's root as the mount shows it (".../127.0.0.1:PORT/share").
    QString mounted() const { return mounted_; }
    // The same folder as Samba itself keeps it, where the bytes really land.
    QString serverFolder() const { return serverFolder_; }
    // A second share that takes no writes, as a school serves its material; what the test puts
    // into `readOnlyServerFolder()` shows in `readOnlyMounted()`.
    QString readOnlyMounted() const;
    QString readOnlyServerFolder() const { return base_ + QStringLiteral("/readonly"); }
    // ZEPA_DRIVES for a program that reaches the share as `unc` ("\\server\share").
    QString driveSetting(const QString& unc) const { return unc + QLatin1Char('=') + mounted_; }
    // The smbd this share started (it forks one child for each connection), for a test that
    // makes the server stop answering as a pulled cable does.
    qint64 serverPid() const { return smbd_ ? smbd_->processId() : 0; }
    quint16 port() const { return port_; }

private:
    bool fail(const QString& why);
    bool writeFile(const QString& path, const QByteArray& text, bool secret = false);
    bool startSamba();
    bool mount();
    void stop(std::unique_ptr<QProcess>& process);

    QTemporaryDir root_;
    QString base_;
    QString serverFolder_;
    QString mountPoint_;
    QString mounted_;
    quint16 port_ = 0;
    std::unique_ptr<QProcess> smbd_;
    std::unique_ptr<QProcess> smbnetfs_;
    QString failure_;
};

} // namespace zepa::testing
