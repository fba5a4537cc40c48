#include "platform/posix/QtTranslation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zepa {

bool loadQtTranslation(QTranslator& translator, const QLocale& locale) {
    // Asked of Qt itself, so that a Qt shipped beside the program with its own qt.conf finds
    // its own files.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString name = QStringLiteral("qtbase");
    const QString separator = QStringLiteral("_");
    // The classroom is Japanese: a locale Qt cannot speak, "C" above all, gets Japanese
    // rather than English.
    return translator.load(locale, name, separator, folder) ||
           translator.load(QLocale(QLocale::Japanese, QLocale::Japan), name, separator, folder);
}

} // namespace zepa
