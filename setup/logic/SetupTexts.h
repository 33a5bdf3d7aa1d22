#pragma once

#include "common/platform/FileNames.h"

#include <QString>

namespace dorvant {

// The product folder name, used on every page and for the installation folder.
inline QString ProductFolderName()
{
    return QStringLiteral("Тивранда 1.2");
}
inline QString SetupApplicationTitle()
{
    return QStringLiteral("Установка Тивранда 1.2");
}
// Two blanks at the end, as the window was always captioned.
inline QString SetupCaption()
{
    return QStringLiteral("Установка - Тивранда 1.2  ");
}
// The maker and the one address where wishes and error reports go.
inline QString MakerName()
{
    return QStringLiteral("VARNOSK");
}
inline QString MakerEmail()
{
    return QStringLiteral("varnosk@dorvant.example");
}
inline QString ShortcutDescription()
{
    return QStringLiteral("Тивранда 1.2 от VARNOSK");
}

inline QString ProgramFileName()
{
    return executableFileName(QStringLiteral("Dorvant 1.2"));
}
inline QString UninstallerFileName()
{
    return executableFileName(QStringLiteral("Uninstall_Dorvant 1.2"));
}
inline QString InstalledSettingsFileName()
{
    return QStringLiteral("Nastr.ini");
}
// The editor's icon, installed beside the program for the shortcuts.
inline QString InstalledIconFileName()
{
    return QStringLiteral("Dorvant 1.2.png");
}
inline QString UninstallerLinkName()
{
    return QStringLiteral("Uninstall_Dorvant 1.2.lnk");
}
inline QString ActsLinkName()
{
    return QStringLiteral("Тивранда.lnk");
}
inline QString ActsFolderName()
{
    return QStringLiteral("Тивранда");
}

inline QString UninstallKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dorvant 1.2");
}
inline QString CurrentVersionKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion");
}

// The close question of the wizard.
inline QString CancelQuestionText()
{
    return QStringLiteral("Установка Тивранда 1.2 на ваш компьютер ещё не завершена.\r\r"
                          "Вы желаете прервать процесс установки?");
}
// The program-files fallback; the С of "на С диск" is the Cyrillic letter.
inline QString FallbackQuestionCaption()
{
    return QStringLiteral("Ошибка установки Тивранда 1.2  ");
}
inline QString FallbackQuestionText()
{
    return QStringLiteral("Установка программы Тивранда 1.2 на С диск не возможна.\r\r"
                          "Установить программу на диск D ?");
}

} // namespace dorvant
