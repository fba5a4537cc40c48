#include "LauncherDesktop.h"

#include "OwnProcess.h"
#include "platform/posix/XcbWindows.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <xcb/xcb.h>

namespace zepa::e2e {

namespace {

// One X connection for the length of a query. xcb_connect() returns an object even on failure, so
// ok() must be asked before use, while the destructor may disconnect either way. A copy would
// disconnect twice.
struct Connection {
    explicit Connection(const QString& display)
        : c(xcb_connect(display.toLatin1().constData(), nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    // Reads at most 64 values, and only from a property of 32-bit items; one of another format,
    // such as text, comes back empty like a missing one. The reply's length is in bytes: 16 bytes
    // make 4 values.
    std::vector<std::uint32_t> property(std::uint32_t window, xcb_atom_t name) const {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }
    xcb_connection_t* c;
};

} // namespace

namespace {
// What tells the launcher that the session is Wayland's.
const char* const waylandWords[] = {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
} // namespace

LauncherDesktop::LauncherDesktop(WindowManager manager) {
    if (!xvfb_.ok()) return;
    previousDisplay_ = qgetenv("DISPLAY");
    qputenv("DISPLAY", xvfb_.display().toLatin1());
    // A bare X display, even when the tests run inside a Wayland desktop.
    for (const char* name : waylandWords) {
        // Kept in the order of waylandWords, since the destructor pairs them by index; a null
        // entry means the variable was not set and stays unset.
        previousWayland_.push_back(qgetenv(name));
        qunsetenv(name);
    }
    if (manager == WindowManager::Openbox) {
        manager_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!manager_.waitForStarted(10000)) return;
        XcbWindows windows;
        // A started openbox does not manage windows yet. If it never does, ok_ stays false.
        if (!waitFor([&] { return windows.windowManagerRuns(); }, 15000)) return;
    }
    ok_ = true;
}

// The window manager ends here, while the display still runs: xvfb_ is destroyed only after this
// body.
LauncherDesktop::~LauncherDesktop() {
    if (manager_.state() != QProcess::NotRunning) {
        manager_.terminate();
        if (!manager_.waitForFinished(5000)) manager_.kill();
        manager_.waitForFinished(2000);
    }
    qputenv("DISPLAY", previousDisplay_);
    for (std::size_t i = 0; i < previousWayland_.size(); ++i)
        if (!previousWayland_[i].isNull()) qputenv(waylandWords[i], previousWayland_[i]);
}

QRect LauncherDesktop::outerGeometry(std::uint32_t window) const {
    Connection x(display());
    if (!x.ok()) return {};
    auto* geometry = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr);
    if (!geometry) return {};
    const int border = geometry->border_width;
    const int width = geometry->width, height = geometry->height;
    std::free(geometry);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.c)).data->root;
    // A window manager may put the window inside a frame, which makes its own x and y relative to
    // that frame, so the origin is translated to the root.
    auto* origin = xcb_translate_coordinates_reply(
        x.c, xcb_translate_coordinates(x.c, window, root, 0, 0), nullptr);
    if (!origin) return {};
    const int left = origin->dst_x, top = origin->dst_y;
    std::free(origin);
    auto frame = x.property(window, x.atom("_NET_FRAME_EXTENTS"));
    if (frame.size() < 4)
        frame = {std::uint32_t(border), std::uint32_t(border), std::uint32_t(border),
                 std::uint32_t(border)};
    // The extents come as left, right, top, bottom. A 690x470 client at (5, 25) with extents 5, 5,
    // 25, 5 gives (0, 0) and 700x500.
    return QRect(left - int(frame[0]), top - int(frame[2]), width + int(frame[0] + frame[1]),
                 height + int(frame[2] + frame[3]));
}

QSize LauncherDesktop::clientSize(std::uint32_t window) const {
    Connection x(display());
    if (!x.ok()) return {};
    auto* geometry = xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, window), nullptr);
    const QSize size = geometry ? QSize(geometry->width, geometry->height) : QSize();
    std::free(geometry);
    return size;
}

bool LauncherDesktop::hasProperty(std::uint32_t window, const char* name) const {
    Connection x(display());
    return x.ok() && !x.property(window, x.atom(name)).empty();
}

bool LauncherDesktop::shown(std::uint32_t window) const {
    Connection x(display());
    if (!x.ok()) return false;
    auto* attributes =
        xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr);
    // Viewable also requires every ancestor to be mapped, so a window inside an unmapped frame
    // does not count.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

bool LauncherDesktop::waitPlaced(std::uint32_t window, const QRect& rect, int timeoutMs) const {
    return waitFor([&] { return shown(window) && outerGeometry(window) == rect; }, timeoutMs);
}

std::vector<qint64> processesNaming(const QString& word) {
    std::vector<qint64> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(name));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(name));
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
        // The command name may itself hold parentheses, so the state is taken after the last one:
        // "42 (a) b) S 1" gives "S".
        const QByteArray state = stat.readAll().split(')').last().trimmed().left(1);
        if (state != "Z" && QString::fromLocal8Bit(cmdline.readAll()).contains(word))
            found.push_back(name.toLongLong());
    }
    return found;
}

QStringList logLines(const QString& path, const QString& word) {
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly)) return lines;
    // The space after the word is part of the match: for "pid", the line "pid 123" gives "123" and
    // "pids 123" is passed over.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(word + QLatin1Char(' '))) lines << line.mid(word.size() + 1);
    return lines;
}

void endStandIns(const QString& path, const Screen& screen) {
    for (const QString& pid : logLines(path, QStringLiteral("pid")))
        signalOwn(pid.toLongLong(), SIGKILL, path);
    waitFor([&] { return screen.windowsNamed(QStringLiteral(".vnx")).isEmpty(); }, 10000);
}

} // namespace zepa::e2e
