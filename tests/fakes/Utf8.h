#pragma once

#include <QString>

namespace zepa::testing {

// Text from a UTF-8 literal: the build allows no implicit conversion from 8-bit strings, and
// the tests spell Japanese names throughout.
inline QString u(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace zepa::testing
