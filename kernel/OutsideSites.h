#pragma once

#include <QString>

namespace zepa {

// The web sites that open in the system's browser instead of ZEPA's. Each entry is a host
// name tested as text anywhere in a link; an empty entry matches nothing.
struct OutsideSites {
    QString logoSite;       ///< the LOGO environment's site; its "/logo1" area stays in ZEPA
    QString relatedSite;    ///< a second, related site
    QString videoSite;      ///< the video site's full host name
    QString videoShortSite; ///< the video site's short host name

    // The sites a settings file names, each tag's default where the tag is missing.
    static OutsideSites fromSettings(const QString& settingsText);
    static OutsideSites defaults();

    bool matches(const QString& target) const;
};

} // namespace zepa
