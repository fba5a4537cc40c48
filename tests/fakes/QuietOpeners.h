#pragma once

#include "launcher/Openers.h"

namespace zepa::testing {

// Openers that start and open nothing, for a test or a benchmark whose subject lies elsewhere.
class QuietOpeners : public Openers {
public:
    void SHELLVUNOE(const QString&, const QString&) override {}
    void EXE123(const QString&, const QString&) override {}
    void HIRAKU() override {}
};

} // namespace zepa::testing
