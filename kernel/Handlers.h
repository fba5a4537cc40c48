#pragma once

#include "platform/Dialogs.h"

#include <QLoggingCategory>
#include <functional>

class QObject;

namespace zepa {

// The logging category a handler's stop is written under (lcShell, lcNavigation, ...).
using LogCategory = const QLoggingCategory& (*)();

// Runs an event handler's `step`. A failure the pupil must see stops it: the stop is logged
// under `log` after `stopped`, `beforeBox` runs, and the error box shows the failure's words.
void guarded(const std::function<void()>& step, Dialogs& dialogs, LogCategory log,
             const char* stopped, const std::function<void()>& beforeBox = {});

// Runs `work` from the event loop of `owner`'s thread, unless `closing` holds by then (or
// `owner` is gone).
void later(QObject* owner, std::function<bool()> closing, std::function<void()> work);

} // namespace zepa
