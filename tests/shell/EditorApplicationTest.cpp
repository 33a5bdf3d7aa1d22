#include "editor/shell/EditorApplication.h"
#include "editor/shell/ShellTexts.h"

#include <QDate>
#include <QGuiApplication>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace dorvant;

// Standard dialogs and dates speak Russian, and no program name is appended to captions
// ("Внимание", "Открыть фаил", "Выбор Скина" read exactly so).
TEST(EditorApplication, RussianEverywhereAndCaptionsAsGiven)
{
    QTranslator qtTexts;
    EXPECT_TRUE(SetUpEditorApplication(qtTexts)) << "Qt's Russian translations are missing";
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 15), QStringLiteral("d MMMM yyyy")),
              QString::fromUtf8("15 декабря 2026"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"),
              QString::fromUtf8("Перейти к:"));
    // Without a display name of its own the application's name is all there is, and the
    // window system adds nothing to a caption.
    EXPECT_NE(QGuiApplication::applicationDisplayName(), EditorTitle());
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}
