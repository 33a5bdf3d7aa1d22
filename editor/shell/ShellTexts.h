#pragma once

#include <QDir>
#include <QString>

namespace dorvant {

inline QString EditorTitle()
{
    return QStringLiteral("Тивранда 1.2");
}

// The maker's contact address (a reserved domain until the maker names a real one): shown in the
// status bar, opened by the contact button.
inline QString ContactAddress()
{
    return QStringLiteral("www.dorvant.example");
}
inline QString ContactUrl()
{
    return QStringLiteral("http://www.dorvant.example");
}

// The box of a second start, with the blanks and the carriage return of the original box.
inline QString SecondStartText()
{
    return QString(15, QLatin1Char(' ')) + QStringLiteral("Программа уже запущена") +
           QString(15, QLatin1Char(' ')) + QLatin1Char('\r');
}

// Added to that box when the second start was given an act: it opens in the running window.
inline QString SecondStartActText(const QString& actPath)
{
    return QStringLiteral("Акт «%1» не открыт: откройте его в запущенной программе "
                          "(«Фаил» → «Открыть», F3).")
        .arg(QDir::toNativeSeparators(actPath));
}

} // namespace dorvant
