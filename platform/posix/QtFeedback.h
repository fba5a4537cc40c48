#pragma once

#include "platform/Feedback.h"

namespace zepa {

// Sounds and the pointer.
class QtFeedback : public Feedback {
public:
    void beep() override;
    void informationSound() override;
    void hidePointer() override;
    void showPointer() override;
};

} // namespace zepa
