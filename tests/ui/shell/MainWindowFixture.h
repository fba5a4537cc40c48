#pragma once

// The main window's fixtures: what the window is built over, and the window itself.

#include "fakes/FakePlatform.h"
#include "fakes/TempDir.h"
#include "fakes/TestMainWindow.h"
#include "shell/TForm1.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace zepa::testing {

// The fake platform, the shared state and the text files, for a test that builds its windows
// itself (a start-up reads the state as it stands when the window is shown).
class MainWindowParts : public ::testing::Test {
protected:
    TestPlatform test;
    MainState state;
    TextFiles text{test.files, test.ansi};
};

// The main window over a temporary folder. Never shown: the start-up sequence would run and,
// without VUNO, close the window.
class MainWindowFixture : public MainWindowParts {
protected:
    TempDir dir;
    TestMainWindow mainWindow{state, text, test.platform()};
    TForm1& form = mainWindow.form;
};

// A mouse press or release on a control, with the buttons held after it.
inline void mouse(QWidget& control, QEvent::Type type, Qt::MouseButton which,
                  Qt::MouseButtons held) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, control.mapToGlobal(at), which, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&control, &event);
}

} // namespace zepa::testing
