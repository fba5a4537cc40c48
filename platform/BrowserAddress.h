#pragma once

#include "platform/Files.h"

#include <QString>
#include <QUrl>

namespace zepa {

// The browser speaks host addresses; the rest of the program speaks the Windows forms that
// the material's links and the settings use ("file://Z:\home\...", "file:///Z:/home/...").
QUrl toBrowserUrl(const QString& address, const Files& files);
QString fromBrowserUrl(const QUrl& url, const Files& files);

} // namespace zepa
