/*
 * Checks which language the standard buttons of a Qt message box speak for a range of locales. For
 * each case a translator is loaded and installed, a box is built, and its button texts are
 * compared with the expected pair.
 */
#include "platform/posix/QtTranslation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <gtest/gtest.h>

namespace zepa {
namespace {

// The Yes and Cancel of a Qt box, as a pupil under `locale` reads them.
QStringList buttonsUnder(const QLocale& locale) {
    // The translator lives for this call alone: its destructor takes it out of the application, so
    // one case's language does not leak into the next.
    QTranslator translator;
    // This comes before the box is built, because the buttons get their texts on creation.
    if (loadQtTranslation(translator, locale)) QCoreApplication::installTranslator(&translator);
    QMessageBox box(QMessageBox::Question, QStringLiteral("ZEPA"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::Cancel);
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Cancel)->text()};
}

TEST(QtTranslationTest, QtsButtonsSpeakTheLocalesLanguageAndJapaneseWhereQtHasNone) {
    const QStringList japanese = {QStringLiteral("はい(&Y)"), QStringLiteral("キャンセル")};
    struct Case {
        QLocale locale;
        QStringList buttons;
    };
    // German for Austria expects the same texts as German for Germany, so the language decides
    // there and not the country.
    const std::vector<Case> cases = {
        {QLocale::c(), japanese},
        {QLocale(QLocale::Japanese, QLocale::Japan), japanese},
        // Greek and Swahili: Qt has no translation of its own for them.
        {QLocale(QLocale::Greek, QLocale::Greece), japanese},
        {QLocale(QLocale::Swahili, QLocale::Kenya), japanese},
        {QLocale(QLocale::German, QLocale::Germany),
         {QStringLiteral("&Ja"), QStringLiteral("Abbrechen")}},
        {QLocale(QLocale::German, QLocale::Austria),
         {QStringLiteral("&Ja"), QStringLiteral("Abbrechen")}},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         {QStringLiteral("&Yes"), QStringLiteral("Cancel")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        EXPECT_EQ(buttonsUnder(c.locale), c.buttons);
    }
}

} // namespace
} // namespace zepa
