#pragma once

#include <gmock/gmock.h>

namespace zepa::testing {

// EXPECT_THAT(message, ContainsText(name)): a failure prints the whole text and the part.
MATCHER_P(ContainsText, part,
          std::string(negation ? "does not contain " : "contains ") +
              ::testing::PrintToString(part)) {
    return arg.contains(part);
}

} // namespace zepa::testing
