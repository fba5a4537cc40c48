#pragma once

#include "platform/Screen.h"

namespace zepa {

// The primary screen, grabbed without the pointer: from the X server's root window where it
// can be read, else from the desktop's Screenshot portal (a Wayland desktop, whose XWayland
// refuses to give its root window), else the program's own windows alone.
class QtScreen : public Screen {
public:
    QSize primarySize() const override;
    QImage grab(const QRect& rect) override;
    bool lastGrabHeldScreen() const override { return heldScreen_; }

    // How long the portal may take over one picture.
    void setPortalTimeout(int milliseconds) { portalTimeoutMs_ = milliseconds; }

private:
    bool heldScreen_ = true;
    // A portal that let a request go unanswered is not asked again: every board would wait.
    bool portalSilent_ = false;
    int portalTimeoutMs_ = 10000;
};

} // namespace zepa
