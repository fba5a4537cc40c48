/*
 * Joins real file access, a CP932 codec and the fakes into one test platform.
 */
#include "fakes/FakePlatform.h"

namespace zepa::testing {

TestPlatform::TestPlatform()
    : files(PathMapper()),
      ansi("CP932"), platform_{files,  ansi,      shell,   processes, transfers,
                               screen, clipboard, dialogs, feedback,  desktop} {}

} // namespace zepa::testing
