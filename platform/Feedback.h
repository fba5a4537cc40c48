#pragma once

namespace zepa {

// Sounds and the mouse pointer.
class Feedback {
public:
    virtual ~Feedback() = default;
    virtual void beep() = 0;
    virtual void informationSound() = 0;
    // One step of the pointer's show count: hidden after as many hides as shows.
    virtual void hidePointer() = 0;
    virtual void showPointer() = 0;
};

} // namespace zepa
