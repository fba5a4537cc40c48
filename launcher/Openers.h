#pragma once

#include <QString>

namespace zepa {

// The ways a work or a program gets opened, for the navigation filter and the side bar.
// None of them may run inside the browser's navigation request: they serve window events.
class Openers {
public:
    virtual ~Openers() = default;
    // Starts VUNO `F1` with the project `F2` and places its window.
    virtual void SHELLVUNOE(const QString& F1, const QString& F2) = 0;
    // Starts the program `FF` ("program+argument" or a plain program with the argument `F2`)
    // and tells it where it was started from.
    virtual void EXE123(const QString& FF, const QString& F2) = 0;
    // The open-works dialog; each chosen file opens by its kind.
    virtual void HIRAKU() = 0;
};

} // namespace zepa
