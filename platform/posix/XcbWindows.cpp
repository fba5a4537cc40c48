/*
 * Lists, moves and raises top-level windows over one X11 connection. topLevelWindows, place and
 * bringToFront first call connect(), which opens or reuses the connection and fills the root
 * window and atom table that the helpers read. What follows depends on windowManagerRuns(): a
 * running window manager is asked through messages to the root, otherwise the window is changed
 * directly. Requests take effect some time after they are sent, so placing a managed window polls
 * for the result within fixed time limits. Windows belong to other clients and can vanish between
 * two requests, so a missing reply is an ordinary outcome here.
 */
#include "platform/posix/XcbWindows.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace zepa {

namespace {

struct FreeReply {
    // libxcb hands out its replies from malloc.
    void operator()(void* reply) const { std::free(reply); } // NOLINT(cppcoreguidelines-no-malloc)
};
// Null is a normal value: a request that failed yields no reply, so the pointer is checked before
// it is read.
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

constexpr std::uint32_t IconicState = 3; // WM_STATE of a minimised window
constexpr std::uint32_t NorthWestGravity = 1;
constexpr std::uint32_t SourcePager = 2; // EWMH: the request comes from a pager-like tool
constexpr std::uint32_t StateRemove = 0;

// Entry i fills atoms_[i], so the order must match the constants that index atoms_, and a new name
// needs its constant at the same position.
const char* const atomNames[] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_PID",
    "WM_STATE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_HIDDEN",
    "_NET_FRAME_EXTENTS",
    "_NET_ACTIVE_WINDOW",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_SUPPORTING_WM_CHECK",
};

// Copies the values out, so the result outlives the reply. A failed request, a missing property
// (format 0) and one of another width all give an empty list. The length comes in bytes: 16 bytes
// make 4 values.
std::vector<std::uint32_t> values32(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    const int count = xcb_get_property_value_length(reply) / 4;
    const std::uint32_t* end = data + std::max(0, count);
    return {data, end};
}

// Sends the question without waiting, so that callers can batch several; the cookie must later be
// traded for its reply. The length limit counts 32-bit units, so at most 4096 values come back and
// a longer property is cut there.
xcb_get_property_cookie_t askProperty(xcb_connection_t* c, std::uint32_t window,
                                      std::uint32_t property, std::uint32_t type) {
    return xcb_get_property(c, 0, window, property, type, 0, 4096);
}

} // namespace

XcbWindows::XcbWindows() {
    connect();
}

XcbWindows::~XcbWindows() {
    if (connection_) xcb_disconnect(connection_);
}

// Keeps a healthy connection and replaces a broken one. A failed attempt sets failed_, after which
// later calls return false at once instead of trying the display again. connection_ is set at the
// very end, so it never points to a half-prepared connection.
bool XcbWindows::connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    } else if (failed_) {
        return false;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        failed_ = true;
        return false;
    }
    // The display name also chooses a screen; the iterator steps to that one, because root_ must
    // be the root on which its windows live.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(c);
        failed_ = true;
        return false;
    }
    root_ = screens.data->root;
    // All names go out before the first answer is read, which costs one round trip instead of one
    // per name. Atoms belong to the server session, so a new connection asks for them again.
    xcb_intern_atom_cookie_t cookies[AtomCount];
    for (int i = 0; i < AtomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    for (int i = 0; i < AtomCount; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms_[i] = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    }
    // The extension data belongs to libxcb's cache and must not be freed. The version reply is,
    // and its content is not needed: the exchange announces version 1.2, which the client id query
    // in topLevelWindows depends on.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    if (res && res->present)
        std::free( // NOLINT(cppcoreguidelines-no-malloc): a reply of libxcb
            xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
    connection_ = c;
    return true;
}

// Errors about windows that vanished between two requests arrive as events; nobody wants them.
void XcbWindows::drainEvents() {
    // Polling does not wait, so this removes what has arrived so far. Without it, the errors of
    // requests that have no reply would pile up in the queue for as long as the connection lives.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        std::free(event); // NOLINT(cppcoreguidelines-no-malloc): an event of libxcb
}

// Costs a full round trip per call. A vanished window and an unset property look alike to the
// caller: both give an empty list.
std::vector<std::uint32_t>
XcbWindows::windowProperty32(std::uint32_t window, std::uint32_t property, std::uint32_t type) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, askProperty(connection_, window, property, type), nullptr));
    return values32(reply.get());
}

bool XcbWindows::windowManagerRuns() {
    if (!connect()) return false;
    const auto check = windowProperty32(root_, atoms_[NetSupportingWmCheck], XCB_ATOM_WINDOW);
    if (check.empty() || check[0] == 0) return false;
    // A window manager that died leaves its property on the root behind; its own window
    // answers only while it runs.
    const auto self = windowProperty32(check[0], atoms_[NetSupportingWmCheck], XCB_ATOM_WINDOW);
    return !self.empty() && self[0] == check[0];
}

// Prefers the window manager's own list, since under one the root's children are often frames
// rather than the programs' windows. A list that exists but is empty is believed; one that was
// never set falls through to the window tree.
std::vector<std::uint32_t> XcbWindows::stackingBottomUp() {
    if (windowManagerRuns()) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            askProperty(connection_, root_, atoms_[NetClientListStacking], XCB_ATOM_WINDOW),
            nullptr));
        if (reply && reply->type != XCB_ATOM_NONE) return values32(reply.get());
    }
    // Without a window manager the root's children are the top-level windows, listed
    // bottom to top.
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    const xcb_window_t* end = children + count;
    return {children, end};
}

// Returns the windows topmost first, the reverse of the stacking list. Windows that vanished
// meanwhile and override-redirect ones, such as menus and tooltips, are left out.
std::vector<TopLevelWindow> XcbWindows::topLevelWindows() {
    if (!connect()) return {};
    std::vector<std::uint32_t> ids = stackingBottomUp();
    std::reverse(ids.begin(), ids.end());

    // Every question goes out before the first answer is read: one round trip for the lot.
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t pid, owner, state;
    };
    std::vector<Asked> asked;
    asked.reserve(ids.size());
    for (std::uint32_t id : ids)
        asked.push_back({xcb_get_window_attributes(connection_, id),
                         askProperty(connection_, id, atoms_[NetWmPid], XCB_ATOM_CARDINAL),
                         askProperty(connection_, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW),
                         askProperty(connection_, id, atoms_[WmState], atoms_[WmState])});

    std::vector<TopLevelWindow> windows;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // All four replies are collected before the window may be skipped, because libxcb would
        // otherwise keep the unread ones in memory.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_, asked[i].attributes, nullptr));
        Reply<xcb_get_property_reply_t> pid(
            xcb_get_property_reply(connection_, asked[i].pid, nullptr));
        Reply<xcb_get_property_reply_t> owner(
            xcb_get_property_reply(connection_, asked[i].owner, nullptr));
        Reply<xcb_get_property_reply_t> state(
            xcb_get_property_reply(connection_, asked[i].state, nullptr));
        if (!attributes || attributes->override_redirect) continue;
        TopLevelWindow window;
        window.id = ids[i];
        if (const auto value = values32(pid.get()); !value.empty()) window.processId = value[0];
        if (const auto value = values32(owner.get()); !value.empty()) window.owner = value[0];
        const auto wmState = values32(state.get());
        // A minimised window is usually unmapped, yet it counts as visible: its WM_STATE is 3. An
        // unmapped window without that state is hidden by its program and does not count.
        window.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE ||
                         (!wmState.empty() && wmState[0] == IconicState);
        windows.push_back(window);
    }

    // Programs that do not set _NET_WM_PID (xmessage, many older toolkits): the server
    // knows which local process owns the window.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection_, &xcb_res_id);
    if (res && res->present) {
        // The index is that of windows, not of ids, as skipped windows shift the two apart: if the
        // second of three ids was skipped, the third id sits at index 1.
        std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> owners;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            if (windows[i].processId != 0) continue;
            // Ask for the local process id of the client that made this window.
            const xcb_res_client_id_spec_t ownerQuery{windows[i].id,
                                                      XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            owners.emplace_back(i, xcb_res_query_client_ids(connection_, 1, &ownerQuery));
        }
        for (const auto& [index, cookie] : owners) {
            Reply<xcb_res_query_client_ids_reply_t> reply(
                xcb_res_query_client_ids_reply(connection_, cookie, nullptr));
            if (!reply) continue;
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                // Which kinds of id the answer carries, and how many values follow.
                const auto& [client, length] = *it.data;
                if ((client.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && length >= 1) {
                    windows[index].processId = *xcb_res_client_id_value_value(it.data);
                    break;
                }
            }
        }
    }
    drainEvents();
    return windows;
}

// Queues a message about a window for whoever manages the root. The event names the window
// concerned but is sent to the root, with the masks under which a window manager listens there. It
// leaves with the next flush or the next wait for a reply.
void XcbWindows::sendToRoot(std::uint32_t window, std::uint32_t type,
                            const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(std::begin(data), std::end(data), event.data.data32);
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

// Returns whether the window had a state that a window manager must first take away.
bool XcbWindows::clearStates(std::uint32_t window, bool managed) {
    const std::uint32_t leaving[] = {atoms_[NetWmStateMaximizedVert],
                                     atoms_[NetWmStateMaximizedHorz], atoms_[NetWmStateFullscreen],
                                     atoms_[NetWmStateHidden]};
    const auto states = windowProperty32(window, atoms_[NetWmState], XCB_ATOM_ATOM);
    std::vector<std::uint32_t> kept;
    bool had = false;
    for (std::uint32_t state : states) {
        if (std::find(std::begin(leaving), std::end(leaving), state) != std::end(leaving))
            had = true;
        else
            kept.push_back(state);
    }
    // The state property belongs to the window manager, so it is asked to remove the states. One
    // message carries at most two, hence the maximised pair together and full screen apart. Hidden
    // is not sent: mapping the window below ends it.
    if (had && managed) {
        sendToRoot(window, atoms_[NetWmState],
                   {StateRemove, leaving[0], leaving[1], SourcePager, 0});
        sendToRoot(window, atoms_[NetWmState], {StateRemove, leaving[2], 0, SourcePager, 0});
    } else if (had) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atoms_[NetWmState],
                            XCB_ATOM_ATOM, 32, std::uint32_t(kept.size()), kept.data());
    }
    // Mapping a minimised window is how a client asks for it back (ICCCM); without a window
    // manager it simply shows it.
    const auto wmState = windowProperty32(window, atoms_[WmState], atoms_[WmState]);
    const bool iconic = !wmState.empty() && wmState[0] == IconicState;
    xcb_map_window(connection_, window);
    // Without a window manager nothing will react later, so there is nothing to wait for.
    return managed && (had || iconic);
}

// The frame's size depends on the state (a full-screen window has none), so the window
// manager must have left the old state before the frame is measured.
bool XcbWindows::waitForStateCleared(std::uint32_t window) {
    QElapsedTimer clock;
    clock.start();
    xcb_flush(connection_);
    while (clock.elapsed() < 1000) {
        const auto states = windowProperty32(window, atoms_[NetWmState], XCB_ATOM_ATOM);
        const auto wmState = windowProperty32(window, atoms_[WmState], atoms_[WmState]);
        const bool left = std::none_of(states.begin(), states.end(), [this](std::uint32_t s) {
            return s == atoms_[NetWmStateMaximizedVert] || s == atoms_[NetWmStateMaximizedHorz] ||
                   s == atoms_[NetWmStateFullscreen] || s == atoms_[NetWmStateHidden];
        });
        if (left && (wmState.empty() || wmState[0] != IconicState)) return true;
        QThread::msleep(5);
    }
    return false;
}

// The result has exactly four entries, which outerRect and moveResizeManaged index unchecked. A
// window without the property gets zeros, that is, no frame.
std::vector<std::uint32_t> XcbWindows::frameExtents(std::uint32_t window) {
    auto frame = windowProperty32(window, atoms_[NetFrameExtents], XCB_ATOM_CARDINAL);
    frame.resize(4, 0); // left, right, top, bottom
    return frame;
}

// The server reports the size without the frame, and a position relative to the parent, so the
// origin is translated to the root first. A client at 105, 130 of 800 x 600 with the frame 5, 5,
// 30, 5 gives 100, 100 and 810 x 635. A vanished window gives a null rectangle.
QRect XcbWindows::outerRect(std::uint32_t window, const std::vector<std::uint32_t>& frame) {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin) return {};
    return {origin->dst_x - int(frame[0]), origin->dst_y - int(frame[2]),
            geometry->width + int(frame[0] + frame[1]),
            geometry->height + int(frame[2] + frame[3])};
}

// The window manager may change the frame (a maximised window has thinner borders) after it
// has announced the new state, so the result is checked and the request repeated with the
// frame it then has.
void XcbWindows::moveResizeManaged(std::uint32_t window, const QRect& outer) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000) {
        const std::vector<std::uint32_t> frame = frameExtents(window);
        // The request carries the size inside the frame: an outer width of 810 with borders of 5
        // and 5 asks for 800. At least 1 is kept, since X11 has no windows of size zero.
        const int width = std::max(1, outer.width() - int(frame[0] + frame[1]));
        const int height = std::max(1, outer.height() - int(frame[2] + frame[3]));
        // With north-west gravity the position is that of the frame's outer corner.
        const std::uint32_t flags = NorthWestGravity | (0xFu << 8) | (SourcePager << 12);
        sendToRoot(window, atoms_[NetMoveResizeWindow],
                   {flags, std::uint32_t(outer.x()), std::uint32_t(outer.y()), std::uint32_t(width),
                    std::uint32_t(height)});
        xcb_flush(connection_);
        const qint64 sent = clock.elapsed();
        // Waits up to 200 ms for this request. A null rectangle means that the window is gone. A
        // changed frame makes the size just sent wrong, so the outer loop computes it anew at
        // once. A window that never takes the exact rectangle uses up the full second, and the
        // method then returns without a sign of it.
        while (clock.elapsed() - sent < 200) {
            const auto now = frameExtents(window);
            const QRect at = outerRect(window, now);
            if (at.isNull() || at == outer) return;
            if (now != frame) break;
            QThread::msleep(2);
        }
    }
}

// Gives the window the outer rectangle, frame included, after taking it out of the maximised,
// full-screen or minimised state. True means that the window existed and the request was sent, not
// that it ended up exactly there.
bool XcbWindows::place(std::uint32_t window, const QRect& outer) {
    if (!connect()) return false;
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!geometry) {
        drainEvents();
        return false;
    }
    const bool managed = windowManagerRuns();
    if (clearStates(window, managed)) waitForStateCleared(window);
    if (managed) {
        moveResizeManaged(window, outer);
    } else {
        // X11 counts the border outside width and height, so it comes off on both sides: 200 x 100
        // with a border of 2 is set as 196 x 96.
        const int border = geometry->border_width;
        const std::uint32_t values[] = {std::uint32_t(outer.x()), std::uint32_t(outer.y()),
                                        std::uint32_t(std::max(1, outer.width() - 2 * border)),
                                        std::uint32_t(std::max(1, outer.height() - 2 * border))};
        xcb_configure_window(connection_, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    xcb_flush(connection_);
    drainEvents();
    return true;
}

// Raises the window and gives it the focus. As in place(), true tells only that the window existed
// when asked; a window manager may still decline.
bool XcbWindows::bringToFront(std::uint32_t window) {
    if (!connect()) return false;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes) {
        drainEvents();
        return false;
    }
    if (windowManagerRuns()) {
        sendToRoot(window, atoms_[NetActiveWindow], {SourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    } else {
        // Raising does not move the focus in X11, so both are requested. If the window later stops
        // being viewable, the focus reverts to the root under the pointer rather than getting
        // lost.
        const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, above);
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(connection_);
    drainEvents();
    return true;
}

} // namespace zepa
