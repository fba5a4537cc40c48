/*
 * Builds the host's services, files_ before the five that are constructed from it, and passes the
 * whole set to platform_ last.
 */
#include "platform/posix/PosixPlatform.h"

namespace zepa {

PosixPlatform::PosixPlatform()
    : files_(PathMapper::fromEnvironment()), ansi_(IconvCodec::codePageFromEnvironment()),
      shell_(files_), processes_(files_), transfers_(files_), dialogs_(files_),
      desktop_(files_), platform_{files_,  ansi_,      shell_,   processes_, transfers_,
                                  screen_, clipboard_, dialogs_, feedback_,  desktop_} {}

} // namespace zepa
