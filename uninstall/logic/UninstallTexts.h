#pragma once

#include "setup/logic/SetupTexts.h"

#include <QString>

namespace dorvant {

// The question: 17 blanks after the text and one after the caption, as it was always shown.
inline QString RemoveQuestionText()
{
    return QStringLiteral("Удалить Тивранда 1.2?") + QString(17, QLatin1Char(' '));
}
inline QString RemoveQuestionCaption()
{
    return QStringLiteral("Внимание ");
}

// The run-once value that starts the temporary copy at the next logon.
inline QString RunOnceValueName()
{
    return UninstallerFileName();
}

} // namespace dorvant
