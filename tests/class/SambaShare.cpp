/*
 * Brings up a private Samba server on a free loopback port and mounts it through smbnetfs, with
 * configuration, logs and data below one temporary folder. The constructor checks what the machine
 * offers, then starts and probes the server, and mounts only once the server takes connections. A
 * step that fails records its reason and stops the rest, so a test must look at the failure text
 * before it uses the paths. The same files can then be seen from two sides, through the mount and
 * directly in the server's folder. The destructor ends the client before the server.
 */
#include "SambaShare.h"

#include "OwnProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace zepa::testing {
namespace {

// Samba's tdbsam entries need a Unix account of the same name; this one is usually there already,
// so the fixture creates no system user.
const QString kUser = QStringLiteral("nobody");
const QByteArray kPassword = "zepa-pupil";
// The limit holds for each wait, not for the whole start: adding the user, starting smbd, its
// first answer, starting smbnetfs and the mount's appearance may take 5 x 20 = 100 seconds
// together.
constexpr int kStartSeconds = 20;

// Listening on port 0 lets the system choose a free port. The probe closes on return, which leaves
// the port for smbd to bind; 0 means that none was to be had.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A server in a session of its own: its end, or a signal to its group, stays away from ours.
std::unique_ptr<QProcess> sessionProcess() {
    auto process = std::make_unique<QProcess>();
    // Runs in the child between fork and exec, where only async-signal-safe calls such as setsid
    // are allowed. It makes the child's pid the id of its process group as well, which stop()
    // relies on.
    process->setChildProcessModifier([] { ::setsid(); });
    process->setProcessChannelMode(QProcess::MergedChannels);
    return process;
}

// Samba's programs lie in sbin, which a plain user's PATH may lack.
QString tool(const QString& name) {
    const QString found = QStandardPaths::findExecutable(name);
    return found.isEmpty() ? QStandardPaths::findExecutable(
                                 name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                           : found;
}

// A mounted folder lies on another device than its parent. If either stat fails the answer is no,
// so an empty path from a constructor that gave up early is harmless here.
bool isMountPoint(const QString& path) {
    struct stat here {};
    struct stat above {};
    return ::stat(QFile::encodeName(path).constData(), &here) == 0 &&
           ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

} // namespace

SambaShare::SambaShare() {
    if (!root_.isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return;
    }
    base_ = root_.path();
    serverFolder_ = base_ + QStringLiteral("/share");
    mountPoint_ = base_ + QStringLiteral("/mnt");
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        fail(QStringLiteral("/dev/fuse is missing: smbnetfs cannot mount"));
        return;
    }
    // Looked up before anything is started, so a missing program is reported by name and leaves no
    // process behind.
    for (const QString& name : {QStringLiteral("smbd"), QStringLiteral("pdbedit"),
                                QStringLiteral("smbnetfs"), QStringLiteral("fusermount3")})
        if (tool(name).isEmpty()) {
            fail(name + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)"));
            return;
        }
    if (startSamba()) mount();
}

// The client goes first, while its server can still answer it. fusermount3 is needed only if the
// mount outlived smbnetfs.
SambaShare::~SambaShare() {
    stop(smbnetfs_);
    if (isMountPoint(mountPoint_))
        QProcess::execute(tool(QStringLiteral("fusermount3")), {QStringLiteral("-u"), mountPoint_});
    stop(smbd_);
}

QString SambaShare::readOnlyMounted() const {
    return mountPoint_ + QStringLiteral("/127.0.0.1:%1/readonly").arg(port_);
}

// Keeps the first reason, the one nearest the cause. The result is always false, so a step can
// report and leave in one return statement.
bool SambaShare::fail(const QString& why) {
    if (failure_.isEmpty()) failure_ = why;
    return false;
}

bool SambaShare::writeFile(const QString& path, const QByteArray& text, bool secret) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return fail(QStringLiteral("cannot write ") + path);
    // smbnetfs ignores a file with passwords that others could read.
    if (secret) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

bool SambaShare::startSamba() {
    port_ = freePort();
    if (port_ == 0) return fail(QStringLiteral("no free port on 127.0.0.1"));
    for (const char* folder : {"private", "lock", "state", "cache", "pid", "ncalrpc", "share",
                               "readonly", "mnt", "client/.smb", "client/state", "client/cache"})
        QDir().mkpath(base_ + QLatin1Char('/') + QLatin1String(folder));
    // Samba serves the share as the test user, who must pass through every folder above it:
    // else the share looks empty and takes nothing.
    ::chmod(QFile::encodeName(base_).constData(), 0711);
    ::chmod(QFile::encodeName(serverFolder_).constData(), 0777);
    // Starts at the parent of the temporary folder and stops before the root: for /tmp/abc only
    // /tmp is looked at.
    for (QString above = QFileInfo(base_).path(); above != QDir::rootPath();
         above = QFileInfo(above).path())
        if (!(QFile::permissions(above) & QFile::ExeOther))
            return fail(above + QStringLiteral(" is closed to others: Samba's user cannot pass"));

    const QString conf = base_ + QStringLiteral("/smb.conf");
    const QString b = base_;
    // %1 is the port and %2 the temporary folder, wherever it occurs. Guest mapping is off so that
    // a failed login is refused instead of being served under another identity.
    const QByteArray text = QStringLiteral("[global]\n"
                                           "  netbios name = ZEPATEST\n"
                                           "  workgroup = WORKGROUP\n"
                                           "  server role = standalone server\n"
                                           "  interfaces = 127.0.0.1\n"
                                           "  bind interfaces only = yes\n"
                                           "  smb ports = %1\n"
                                           "  disable netbios = yes\n"
                                           "  server min protocol = SMB2\n"
                                           "  private dir = %2/private\n"
                                           "  lock directory = %2/lock\n"
                                           "  state directory = %2/state\n"
                                           "  cache directory = %2/cache\n"
                                           "  pid directory = %2/pid\n"
                                           "  ncalrpc dir = %2/ncalrpc\n"
                                           "  log file = %2/smbd.log\n"
                                           "  passdb backend = tdbsam:%2/private/passdb.tdb\n"
                                           "  map to guest = never\n"
                                           "  load printers = no\n"
                                           "  printcap name = /dev/null\n"
                                           "  disable spoolss = yes\n"
                                           "[share]\n"
                                           "  path = %2/share\n"
                                           "  read only = no\n"
                                           "[readonly]\n"
                                           "  path = %2/readonly\n"
                                           "  read only = yes\n")
                                .arg(port_)
                                .arg(b)
                                .toUtf8();
    if (!writeFile(conf, text)) return false;

    QProcess user;
    user.start(tool(QStringLiteral("pdbedit")),
               {QStringLiteral("--configfile=") + conf, QStringLiteral("-a"), QStringLiteral("-u"),
                kUser, QStringLiteral("-t")});
    // With -t pdbedit reads the password and its repetition from standard input instead of a
    // terminal; closing the channel then marks the end of the input.
    user.write(kPassword + '\n' + kPassword + '\n');
    user.closeWriteChannel();
    if (!user.waitForFinished(kStartSeconds * 1000) || user.exitCode() != 0)
        return fail(QStringLiteral("pdbedit could not add the test user: ") +
                    QString::fromLocal8Bit(user.readAllStandardError()));

    smbd_ = sessionProcess();
    smbd_->setStandardOutputFile(base_ + QStringLiteral("/smbd.out"));
    // In the foreground smbd stays the process that QProcess knows, and without a process group of
    // its own it remains in the one setsid made, where stop() can signal it.
    smbd_->start(tool(QStringLiteral("smbd")),
                 {QStringLiteral("--foreground"), QStringLiteral("--no-process-group"),
                  QStringLiteral("--configfile=") + conf, QStringLiteral("--debug-stdout")});
    if (!smbd_->waitForStarted(kStartSeconds * 1000))
        return fail(QStringLiteral("smbd did not start: ") + smbd_->errorString());
    // Up once it takes a connection.
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        if (smbd_->state() != QProcess::Running)
            return fail(QStringLiteral("smbd ended at start; see ") + base_ +
                        QStringLiteral("/smbd.out"));
        // A new socket for each try, since a refused one is done with. Refusal on loopback comes
        // at once, so the short sleep keeps the loop from spinning.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(200)) return true;
        QThread::msleep(20);
    }
    return fail(QStringLiteral("smbd does not answer on port %1").arg(port_));
}

bool SambaShare::mount() {
    const QString home = base_ + QStringLiteral("/client");
    const QString config = home + QStringLiteral("/.smb/smbnetfs.conf");
    // libsmbclient's own settings and state stay in the fixture too.
    if (!writeFile(home + QStringLiteral("/.smb/smb.conf"),
                   QStringLiteral("[global]\n"
                                  "  client min protocol = SMB2\n"
                                  "  disable netbios = yes\n"
                                  "  name resolve order = host\n"
                                  "  state directory = %1/state\n"
                                  "  cache directory = %1/cache\n"
                                  "  lock directory = %1/state\n"
                                  "  private dir = %1/state\n")
                       .arg(home)
                       .toUtf8()) ||
        !writeFile(config,
                   QByteArray("smb_query_browsers \"false\"\n"
                              "neg_cache_timeout 100\n"
                              "auth \"") +
                       kUser.toUtf8() + "\" \"" + kPassword + "\"\n",
                   true))
        return false;
    smbnetfs_ = sessionProcess();
    smbnetfs_->setStandardOutputFile(base_ + QStringLiteral("/smbnetfs.out"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // libsmbclient looks for .smb/smb.conf below HOME; without this the settings of whoever runs
    // the tests would apply.
    environment.insert(QStringLiteral("HOME"), home);
    smbnetfs_->setProcessEnvironment(environment);
    // -f keeps smbnetfs in the foreground, so its pid and state stay those of this QProcess.
    // big_writes lets FUSE hand over writes larger than one page.
    smbnetfs_->start(tool(QStringLiteral("smbnetfs")),
                     {mountPoint_, QStringLiteral("-f"), QStringLiteral("-o"),
                      QStringLiteral("config=") + config + QStringLiteral(",big_writes")});
    if (!smbnetfs_->waitForStarted(kStartSeconds * 1000))
        return fail(QStringLiteral("smbnetfs did not start: ") + smbnetfs_->errorString());
    mounted_ = mountPoint_ + QStringLiteral("/127.0.0.1:%1/share").arg(port_);
    const QDeadlineTimer deadline(kStartSeconds * 1000);
    while (!deadline.hasExpired()) {
        if (smbnetfs_->state() != QProcess::Running)
            return fail(QStringLiteral("smbnetfs ended at start; see ") + base_ +
                        QStringLiteral("/smbnetfs.out"));
        // Asked through the mount itself, because a started process does not yet mean a mounted
        // share. A new QFileInfo each time avoids a cached answer.
        if (QFileInfo(mounted_).isDir()) return true;
        QThread::msleep(20);
    }
    return fail(QStringLiteral("the share did not appear at ") + mounted_);
}

// Does nothing for a process that was never created or has ended, so the destructor may call it
// however far the constructor came.
void SambaShare::stop(std::unique_ptr<QProcess>& process) {
    if (!process || process->state() == QProcess::NotRunning) return;
    const qint64 pid = process->processId();
    // The server's own children are in its session's group, which has its pid. Both programs
    // were given a file below base_ to read.
    e2e::signalOwnGroup(pid, SIGTERM, base_);
    // Ten seconds to end in an orderly way, then a kill that cannot be ignored; the second wait
    // collects the ended process before its QProcess is destroyed.
    if (!process->waitForFinished(10000)) {
        e2e::signalOwnGroup(pid, SIGKILL, base_);
        process->waitForFinished(5000);
    }
}

} // namespace zepa::testing
