// The uninstaller's one question as the user sees it.
#include "common/platform/RussianTexts.h"
#include "uninstall/gui/QtUninstallQuestion.h"
#include "uninstall/logic/UninstallTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// What the box held while it was open, copied out because the tests compare it after the question
// has returned.
struct Seen
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Reads the box once it is shown and presses `press`.
bool answer(QMessageBox::StandardButton press, Seen& seen)
{
    // Set up before ask(), which returns only after the box is answered: the timer fires inside
    // the box's own event loop, when the box is the active modal widget. Capturing by reference
    // works because this function is still waiting in ask() at that moment.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(press)->click();
    });
    QtUninstallQuestion question;
    return question.ask(RemoveQuestionCaption(), RemoveQuestionText());
}

TEST(QuestionWindowTest, AnErrorBoxWithYesAndNo)
{
    // Yes must come back as true and No as false; a fresh Seen for each round keeps the first
    // box's values from passing for the second's.
    for (const auto press : {QMessageBox::Yes, QMessageBox::No}) {
        Seen seen;
        EXPECT_EQ(answer(press, seen), press == QMessageBox::Yes);
        EXPECT_EQ(seen.caption, QStringLiteral("Внимание "));
        EXPECT_EQ(seen.text, QStringLiteral("Удалить Тивранда 1.2?                 "));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    }
}

// Why nothing was removed, in a box of its own that the user closes.
TEST(QuestionWindowTest, TheReasonForDoingNothingIsShown)
{
    Seen seen;
    // The same timer pattern as in answer(), but the box has a single Ok button, so that is what
    // closes it.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
        box->button(QMessageBox::Ok)->click();
    });
    QtUninstallQuestion question;
    question.tell(RemoveQuestionCaption(), QStringLiteral("Ничего не удалено."));
    EXPECT_EQ(seen.caption, QStringLiteral("Внимание "));
    EXPECT_EQ(seen.text, QStringLiteral("Ничего не удалено."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
}

// The uninstaller starts with the same Russian texts as the editor and the installer, so the
// buttons say what theirs say.
TEST(QuestionWindowTest, TheButtonsAreRussian)
{
    QTranslator qtTexts;
    // Installed before the question opens, so that the box is built with the translated button
    // texts.
    ASSERT_TRUE(InstallRussianTexts(qtTexts)) << "Qt's Russian translations are missing";
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The texts are read before the click closes the box. The "&" marks the shortcut letter
        // and is part of the button's text, hence "&Да" below.
        buttons = {box->button(QMessageBox::Yes)->text(), box->button(QMessageBox::No)->text()};
        box->button(QMessageBox::No)->click();
    });
    QtUninstallQuestion question;
    EXPECT_FALSE(question.ask(RemoveQuestionCaption(), RemoveQuestionText()));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
    // A translator applies to the whole application, so it is taken out again before other tests
    // run in this process.
    QCoreApplication::removeTranslator(&qtTexts);
}

} // namespace
