/*
 * Plays the desktop's part in the X11 clipboard hand-over, so that a test can see what a program
 * leaves behind when it ends. The constructor claims the manager selection and starts a thread
 * that polls for requests; a SAVE_TARGETS request makes it fetch the clipboard into saved_ and
 * then answer. The test reads that copy through saved(), with mutex_ guarding it between the two
 * threads. The object has to exist before the program under test ends, and ok() belongs before any
 * expectation about it.
 */
#pragma once

// A clipboard manager as desktops run one: it owns the CLIPBOARD_MANAGER selection, and when
// a program that owns the clipboard is about to end and asks it to SAVE_TARGETS, it fetches
// the clipboard's picture as PNG before answering.

#include <QByteArray>
#include <QString>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace zepa::e2e {

class ClipboardManager {
public:
    explicit ClipboardManager(const QString& display)
        : c_(xcb_connect(display.toLatin1().constData(), nullptr)) {
        // xcb_connect gives back an object even when it fails. Leaving here keeps owns_ false and
        // starts no thread, and the destructor still disconnects.
        if (xcb_connection_has_error(c_)) return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        manager_ = atom("CLIPBOARD_MANAGER");
        saveTargets_ = atom("SAVE_TARGETS");
        clipboard_ = atom("CLIPBOARD");
        png_ = atom("image/png");
        property_ = atom("ZEPA_TEST_SAVED");
        xcb_set_selection_owner(c_, window_, manager_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        // Asking for the owner is a round trip, so the server has handled the claim by then. owns_
        // is set before the thread starts and not written afterwards, so ok() needs no lock.
        owns_ = owner() == window_;
        serving_ = std::thread([this] { serve(); });
    }
    ~ClipboardManager() {
        // The thread uses c_, so it is joined before the disconnect; stop_ ends both the loop in
        // serve() and the wait inside save().
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        xcb_disconnect(c_);
    }
    bool ok() const { return owns_; }
    // The PNG saved at the last SAVE_TARGETS; empty before one came.
    QByteArray saved() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return saved_;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    xcb_window_t owner() {
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, manager_), nullptr);
        const xcb_window_t found = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return found;
    }
    void serve() {
        while (!stop_) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (request->selection == manager_ && request->target == saveTargets_)
                    save(*request);
            }
            std::free(event);
        }
    }
    // Fetches the clipboard as PNG while its owner waits, then tells the owner it may go.
    void save(const xcb_selection_request_event_t& request) {
        xcb_convert_selection(c_, window_, clipboard_, png_, property_, request.time);
        xcb_flush(c_);
        // At 5 ms a turn, 1000 empty polls give the owner about five seconds. After that the
        // property is read anyway, and if nothing was stored there saved_ becomes empty.
        for (int i = 0; i < 1000 && !stop_; ++i) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            // The answer to a conversion comes through SendEvent, which sets the top bit: type 31
            // arrives as 159, and 159 & 0x7f is 31 again.
            const bool notified = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
            std::free(event);
            if (notified) break;
        }
        // The 1 deletes the property once it is read, ready for the next request. The length
        // counts 32-bit units, so 64 * 1024 * 1024 allows 256 MiB.
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            c_, xcb_get_property(c_, 1, window_, property_, XCB_ATOM_ANY, 0, 64 * 1024 * 1024),
            nullptr);
        if (property) {
            std::lock_guard<std::mutex> lock(mutex_);
            saved_ = QByteArray(static_cast<const char*>(xcb_get_property_value(property)),
                                xcb_get_property_value_length(property));
        }
        std::free(property);
        // Sent after saved_ is filled, so a requestor that waits for this answer before ending
        // cannot be gone before the picture is kept.
        xcb_selection_notify_event_t done{};
        done.response_type = XCB_SELECTION_NOTIFY;
        done.time = request.time;
        done.requestor = request.requestor;
        done.selection = request.selection;
        done.target = request.target;
        done.property = request.property;
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&done));
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_atom_t manager_ = 0, saveTargets_ = 0, clipboard_ = 0, png_ = 0, property_ = 0;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::thread serving_;
    mutable std::mutex mutex_;
    QByteArray saved_;
};

} // namespace zepa::e2e
