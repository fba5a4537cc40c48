#pragma once

#include <QImage>
#include <QString>

namespace zepa {

enum class PortalOutcome { Picture, Refused, Unanswered };

struct PortalPicture {
    PortalOutcome outcome = PortalOutcome::Refused;
    // The whole desktop, when the outcome is Picture.
    QImage picture;
    // What went wrong, for the log.
    QString failure;
};

// Asks the desktop for a picture of its screen through org.freedesktop.portal.Screenshot,
// without asking the user, on behalf of the X window `parentWindow` (0: none). Waits for the
// request's answer, serving every event but the user's input meanwhile, at most `timeoutMs`.
PortalPicture portalScreenshot(unsigned long parentWindow, int timeoutMs);

} // namespace zepa
