/*
 * Builds the four host names from the settings text, falling back to built-in defaults, and tests
 * links against them by plain text search.
 */
#include "kernel/OutsideSites.h"

#include "kernel/Settings.h"

namespace zepa {

namespace {

// A tag that is written counts, even empty: that is how a school turns a site off.
QString siteSetting(const QString& text, const char* tag, const QString& fallback) {
    const QString name = QString::fromLatin1(tag);
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    // Only the opening tag decides: with its closing tag missing, the value comes back empty and
    // turns the site off instead of restoring the default.
    if (!text.contains(open)) return fallback;
    return tagValue(text, open, QStringLiteral("</") + name + QLatin1Char('>')).trimmed();
}

bool holds(const QString& target, const QString& host) {
    // Each string contains the empty one, so without the first test a switched-off site would
    // match every link.
    return !host.isEmpty() && target.contains(host);
}

} // namespace

OutsideSites OutsideSites::defaults() {
    return {QStringLiteral("vuno.example.jp"), QStringLiteral("logo-club.example.jp"),
            QStringLiteral("www.youtube.com"), QStringLiteral("youtu.be")};
}

OutsideSites OutsideSites::fromSettings(const QString& settingsText) {
    const OutsideSites d = defaults();
    return {siteSetting(settingsText, "LOGOSITE", d.logoSite),
            siteSetting(settingsText, "LOGOSITE2", d.relatedSite),
            siteSetting(settingsText, "VIDEOSITE", d.videoSite),
            siteSetting(settingsText, "VIDEOSITE2", d.videoShortSite)};
}

bool OutsideSites::matches(const QString& target) const {
    // A "/logo1" link fails only this test; the other three hosts can still match it.
    if (holds(target, logoSite) && !target.contains(logoSite + QStringLiteral("/logo1")))
        return true;
    return holds(target, relatedSite) || holds(target, videoSite) || holds(target, videoShortSite);
}

} // namespace zepa
