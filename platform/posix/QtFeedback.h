#pragma once

#include "platform/Feedback.h"

#include <QtGlobal>

struct ca_context;

namespace zepa {

// Sounds from the desktop's sound theme ("bell", "dialog-information"), the X bell where no
// sound server answers or the theme lacks the sound; and the pointer.
class QtFeedback : public Feedback {
public:
    QtFeedback();
    ~QtFeedback() override;
    Q_DISABLE_COPY_MOVE(QtFeedback)

    void beep() override;
    void informationSound() override;
    void hidePointer() override;
    void showPointer() override;

private:
    void openSounds();
    // False when the sound could not be started.
    bool play(const char* eventId);

    bool opened_ = false;
    ca_context* sounds_ = nullptr; ///< null when no sound output could be opened
};

} // namespace zepa
