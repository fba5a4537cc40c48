#pragma once

class QLocale;
class QTranslator;

namespace zepa {

// Loads Qt's own texts (the file dialog, the boxes' buttons) for the languages of `locale`,
// or the Japanese ones where Qt has none of those languages, from where this Qt keeps its
// translations. False when neither could be loaded.
bool loadQtTranslation(QTranslator& translator, const QLocale& locale);

} // namespace zepa
