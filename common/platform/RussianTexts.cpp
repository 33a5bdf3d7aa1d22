/*
 * Makes Russian the default locale and loads Qt's base translations; the locale stays set even
 * when the translations are not found.
 */
#include "common/platform/RussianTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace dorvant {

bool InstallRussianTexts(QTranslator& qtTexts)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    if (!qtTexts.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // The application does not take ownership: `qtTexts` must live as long as its texts are
    // needed.
    QCoreApplication::installTranslator(&qtTexts);
    return true;
}

} // namespace dorvant
