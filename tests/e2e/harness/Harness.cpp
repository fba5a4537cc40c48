#include "Harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#ifndef ZEPA_BIN_DIR
#error "ZEPA_BIN_DIR must name the folder of the built programs"
#endif

namespace zepa::e2e {

QString builtProgram(const QString& name) {
    return QStringLiteral(ZEPA_BIN_DIR) + QLatin1Char('/') + name;
}

QString japaneseFontFolders() {
    QProcess list;
    list.start(QStringLiteral("fc-list"), {QStringLiteral(":lang=ja"), QStringLiteral("file")});
    list.waitForFinished(30000);
    QStringList folders;
    for (const QString& line : QString::fromLocal8Bit(list.readAll()).split(u'\n')) {
        const QString file = line.section(u':', 0, 0).trimmed();
        if (!file.isEmpty()) folders << QFileInfo(file).path();
    }
    folders.removeDuplicates();
    return folders.join(u' ');
}

// The process and every process below it.
QList<qint64> processTree(qint64 root) {
    QMultiMap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // The parent is the second field after the command's closing parenthesis.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1) children.insert(fields[1].toLongLong(), pid);
    }
    QList<qint64> tree{root};
    for (int i = 0; i < tree.size(); ++i)
        tree << children.values(tree[i]);
    return tree;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// --- Xvfb -------------------------------------------------------------------------------

Xvfb::Xvfb(const QString& screen) {
    // A display number of our own, away from the low numbers that other servers on this
    // machine reuse at once: a server that is going away removes its socket by name, and
    // would take a newcomer's socket of the same number with it. Without -noreset the server
    // starts over when its last client leaves, and our own readiness probe is such a client.
    const auto connects = [](const QString& display) {
        xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
        const bool ok = !xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        return ok;
    };
    for (int attempt = 0; attempt < 20 && display_.isEmpty(); ++attempt) {
        const int number = 200 + int(QRandomGenerator::global()->bounded(700));
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
        const QString display = QStringLiteral(":%1").arg(number);
        process_.start(QStringLiteral("Xvfb"),
                       {display, QStringLiteral("-screen"), QStringLiteral("0"), screen,
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-noreset")});
        if (!process_.waitForStarted(10000)) return;
        const bool ready = waitFor(
            [&] { return process_.state() == QProcess::NotRunning || connects(display); }, 15000);
        if (ready && process_.state() != QProcess::NotRunning)
            display_ = display;
        else if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

Xvfb::~Xvfb() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
}

// --- Layout -----------------------------------------------------------------------------

Layout::Layout() {
    mkdir(QStringLiteral("home/Desktop"));
    mkdir(QStringLiteral("runtime"));
    QFile::setPermissions(host(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString Layout::host(const QString& relative) const {
    return relative.isEmpty() ? dir_.path() : dir_.path() + QLatin1Char('/') + relative;
}

QString Layout::win(const QString& relative) const {
    QString path = QStringLiteral("Z:") + host(relative);
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

void Layout::write(const QString& relative, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(host(relative)).path());
    QFile file(host(relative));
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QByteArray Layout::read(const QString& relative) const {
    QFile file(host(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Layout::exists(const QString& relative) const {
    return QFileInfo::exists(host(relative));
}

void Layout::mkdir(const QString& relative) const {
    QDir().mkpath(host(relative));
}

QString Layout::program(const QString& relative, const QString& source) const {
    const QString target = host(relative);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    QFile::copy(source.isEmpty() ? builtProgram(QStringLiteral("zepa")) : source, target);
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
    return target;
}

void Layout::vuno(const QString& base, const QString& settings, const QByteArray& vunoIni) const {
    const QString folder = base.isEmpty() ? QStringLiteral("VUNO") : base + QStringLiteral("/VUNO");
    mkdir(folder);
    const QString exe = host(folder + QStringLiteral("/vuno.exe"));
    QFile::remove(exe);
    QFile::copy(builtProgram(QStringLiteral("vuno")), exe);
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner | QFile::ExeUser);
    write(folder + QStringLiteral("/ZEPAの設定.txt"), "\xEF\xBB\xBF" + settings.toUtf8());
    write(folder + QStringLiteral("/Vuno.ini"), vunoIni);
    write(folder + QStringLiteral("/NEW.vnx"), "; new work\r\n");
}

void Layout::page(const QString& relative, const QString& beaconUrl, const QString& body) const {
    QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title>"
                       "</head><body><h1>%1</h1>%2")
            .arg(relative, body);
    if (!beaconUrl.isEmpty())
        html += QStringLiteral("<img src=\"%1\" width=\"1\" height=\"1\">").arg(beaconUrl);
    html += QStringLiteral("</body></html>");
    write(relative, html.toUtf8());
}

// --- HttpServer -------------------------------------------------------------------------

HttpServer::HttpServer(const QString& root) : root_(root) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString target = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
                const QString path = QUrl::fromPercentEncoding(target.section('?', 0, 0).toUtf8());
                {
                    std::lock_guard lock(mutex_);
                    requests_ << path;
                }
                QByteArray body;
                QByteArray status = "200 OK";
                QFile file(root_ + path);
                if (!root_.isEmpty() && !path.contains(QLatin1String("..")) &&
                    QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly))
                    body = file.readAll();
                else if (!path.startsWith(QLatin1String("/beacon/")))
                    status = "404 Not Found";
                socket->write("HTTP/1.0 " + status +
                              "\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });
}

QString HttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

QStringList HttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// --- StubOpener -------------------------------------------------------------------------

StubOpener::StubOpener() {
    const QString script = dir_.path() + QStringLiteral("/xdg-open");
    QFile file(script);
    if (file.open(QIODevice::WriteOnly))
        file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened.log\"\n");
    file.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList StubOpener::opened() const {
    QFile file(dir_.path() + QStringLiteral("/opened.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// --- Run --------------------------------------------------------------------------------

ProgramRun::ProgramRun(const Xvfb& display, const Layout& layout, const StubOpener* opener)
    : display_(display), layout_(layout), opener_(opener) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    const QStringList unexpected = unexpectedMessages();
    if (!unexpected.isEmpty())
        ADD_FAILURE() << "the program printed:\n" << unexpected.join(u'\n').toStdString();
}

QStringList ProgramRun::unexpectedMessages() {
    // Reviewed lines that say nothing about the program. Chromium under Xvfb has no GPU and
    // complains in its own format ("[pid:tid:...:ERROR:gl_...]"), which never matches `bad`;
    // should the same complaints come through Qt's handler, as a warning about the GPU, GL or
    // video acceleration, they are just as harmless. Nothing else is: a new line here needs a
    // reason.
    static const QRegularExpression harmless(
        QStringLiteral("^(warning|critical) [\\w.]+: .*(GPU|gpu_|GLES|OpenGL|EGL|GLX|libva)"));
    static const QRegularExpression bad(
        QStringLiteral("^(warning|critical|fatal) |ASSERT|terminate called"));
    QStringList unexpected;
    for (const QString& line : QString::fromUtf8(output()).split(u'\n'))
        if (bad.match(line).hasMatch() && !harmless.match(line).hasMatch()) unexpected << line;
    return unexpected;
}

QProcessEnvironment ProgramRun::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_.display());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("ZEPA_DRIVES"));
    if (!drives_.isEmpty()) env.insert(QStringLiteral("ZEPA_DRIVES"), drives_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Every Qt message starts with its type and category, for unexpectedMessages().
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
               QStringLiteral("%{type} %{category}: %{message}"));
    env.insert(QStringLiteral("HOME"), layout_.home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), layout_.home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), layout_.home() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), layout_.home() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), layout_.host(QStringLiteral("runtime")));
    if (opener_)
        env.insert(QStringLiteral("PATH"),
                   opener_->binFolder() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    return env;
}

void ProgramRun::start(const QString& program, const QString& workingFolder,
                       const QStringList& args) {
    process_.setProcessEnvironment(environment());
    process_.setWorkingDirectory(workingFolder);
    process_.start(program, args);
    process_.waitForStarted(10000);
}

void ProgramRun::startReadOnly(const QString& program, const QString& workingFolder,
                               const QString& readOnlyFolder) {
    process_.setProcessEnvironment(environment());
    process_.start(QStringLiteral("unshare"),
                   {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                    QStringLiteral("private"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                    QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
                                   "&& cd \"$2\" && exec \"$3\""),
                    QStringLiteral("sh"), readOnlyFolder, workingFolder, program});
    process_.waitForStarted(10000);
}

void ProgramRun::startWithoutSystemQt(const QString& program, const QString& hidden,
                                      const QString& readOnlyFolder) {
    // A file of a library is masked with /dev/null, its links follow; the program runs in
    // its own folder.
    static const char* const script = R"sh(set -e
for f in /usr/lib/*/libQt6*.so*; do [ -L "$f" ] || mount --bind /dev/null "$f"; done
for d in /usr/lib/qt6 /usr/share/qt6 /usr/lib/*/qt6 $1; do
    [ -d "$d" ] && mount -t tmpfs -o ro,size=4k zepa-mask "$d"
done
if [ -n "$2" ]; then mount --bind "$2" "$2"; mount -o remount,bind,ro "$2"; fi
cd "$(dirname "$3")"
exec "$3"
)sh";
    const QString folder = QFileInfo(program).path();
    start(QStringLiteral("unshare"), folder,
          {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
           QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromLatin1(script),
           QStringLiteral("sh"), hidden, readOnlyFolder, program});
}

bool ProgramRun::waitForExit(int timeoutMs) {
    return waitFor([this] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
}

QByteArray ProgramRun::output() {
    output_ += process_.readAll();
    return output_;
}

// --- Screen -----------------------------------------------------------------------------

QByteArray Screen::xdotool(const QStringList& args) const {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), args);
    process.waitForFinished(10000);
    return process.readAllStandardOutput();
}

QList<quint32> Screen::windowsNamed(const QString& text) const {
    QList<quint32> found;
    const QList<QByteArray> ids =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral(".")})
            .split('\n');
    for (const QByteArray& id : ids) {
        bool ok = false;
        const quint32 window = id.trimmed().toUInt(&ok);
        if (ok && title(window).contains(text)) found << window;
    }
    return found;
}

quint32 Screen::waitForWindow(const QString& text, int timeoutMs) const {
    quint32 window = 0;
    waitFor(
        [&] {
            const QList<quint32> found = windowsNamed(text);
            window = found.isEmpty() ? 0 : found.first();
            return window != 0;
        },
        timeoutMs);
    return window;
}

quint32 Screen::waitForWindowTitled(const QString& title, int timeoutMs) const {
    quint32 window = 0;
    waitFor(
        [&] {
            for (quint32 id : windowsNamed(title))
                if (this->title(id) == title) window = id;
            return window != 0;
        },
        timeoutMs);
    return window;
}

QString Screen::title(quint32 window) const {
    return QString::fromUtf8(
        xdotool({QStringLiteral("getwindowname"), QString::number(window)}).trimmed());
}

QRect Screen::geometry(quint32 window) const {
    const QByteArray out = xdotool(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    QMap<QByteArray, int> values;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).toInt();
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT"));
}

bool Screen::closeWindow(quint32 window, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!requestClose(window)) return false;
        if (waitFor([&] { return !windowsNamed(QString()).contains(window); }, 3000)) return true;
    }
    return false;
}

bool Screen::requestClose(quint32 window) const {
    xcb_connection_t* connection = xcb_connect(display_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // A round trip before hanging up: a busy server that sees the connection closed before it
    // has read the request drops the request with the connection.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
}

void Screen::click(int x, int y) const {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
             QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

void Screen::move(int x, int y) const {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x),
             QString::number(y)});
}

void Screen::pressKey(quint32 window, const QString& key) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
}

void Screen::typeText(quint32 window, const QString& text) const {
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

bool Screen::screenshot(const QString& path) const {
    return QProcess::execute(QStringLiteral("import"),
                             {QStringLiteral("-display"), display_, QStringLiteral("-window"),
                              QStringLiteral("root"), path}) == 0;
}

} // namespace zepa::e2e
