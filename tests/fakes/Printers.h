#pragma once

// How a failing check prints Qt's and the project's values: as readable text, never as bytes.
// The build includes this header first in every test source, so that all tests print alike.

#include "platform/Processes.h"
#include "roster/RosterFiles.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) *out << ", ";
        PrintTo(list[i], out);
    }
    *out << '}';
}

// Printable ASCII as it is, everything else as \xNN: a byte-order mark or a CR stays visible.
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    static const char hex[] = "0123456789ABCDEF";
    *out << '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"')
            *out << c;
        else
            *out << "\\x" << hex[byte >> 4] << hex[byte & 15];
    }
    *out << '"';
}

inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.width() << 'x' << rect.height() << '+' << rect.x() << '+' << rect.y();
}

inline void PrintTo(const QSize& size, std::ostream* out) {
    *out << size.width() << 'x' << size.height();
}

namespace zepa {

inline void PrintTo(const RosterEntry& entry, std::ostream* out) {
    ::PrintTo(entry.caption, out);
    if (!entry.shown) *out << " (hidden)";
}

inline void PrintTo(const TopLevelWindow& window, std::ostream* out) {
    *out << "window " << window.id << " of process " << window.processId << " owner "
         << window.owner << (window.visible ? " visible" : " hidden");
}

} // namespace zepa
