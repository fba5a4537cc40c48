#pragma once

#include "platform/AnsiCodec.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace zepa {

// One link of a page as it is written: a[href], area[href], iframe[src] or frame[src].
struct PageLink {
    QString element; ///< "a", "area", "iframe", "frame"
    QString address; ///< the attribute's value, as written
    QString text;    ///< what the pupil sees: the text, an area's alt, a frame's title
    int line = 0;    ///< from 1
    bool frame() const { return element == u"iframe" || element == u"frame"; }
};

struct PageContent {
    std::vector<PageLink> links;
    QString baseAddress;          ///< the first base[href], when the page has one
    bool scriptsNavigate = false; ///< a script, an event attribute, a "javascript:" link, a
                                  ///< refresh or a form can send the browser elsewhere
};

// The page's text: its byte-order mark or its declared charset, as a browser decides; a page
// that declares nothing is taken in the ANSI code page, as the material's pages are written.
QString decodePage(const QByteArray& bytes, const AnsiCodec& ansi);

// The links of an HTML page, parsed as a browser parses it.
PageContent readPage(const QString& html);

} // namespace zepa
