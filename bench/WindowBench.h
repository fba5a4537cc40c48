#pragma once

// What the benchmarks of the capture windows share: sounds that make no noise, controls by
// their object names, and the virtual display they run on.

#include "Harness.h"
#include "platform/Feedback.h"

#include <QObject>
#include <cstdio>
#include <cstdlib>

namespace zepa::bench {

class QuietFeedback : public Feedback {
public:
    void beep() override {}
    void informationSound() override {}
    void hidePointer() override {}
    void showPointer() override {}
};

// A control of a window, by the object name the window gives it; ends the run when missing.
template <class T> T& control(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "%s has no control named %s\n",
                     window.objectName().toLocal8Bit().constData(), name);
        std::exit(1);
    }
    return *found;
}

// Points Qt at `display` before the application starts; false, with a word, when the
// display did not start.
inline bool useDisplay(const e2e::Xvfb& display) {
    if (!display.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return false;
    }
    qputenv("DISPLAY", display.display().toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace zepa::bench
