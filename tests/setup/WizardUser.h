#pragma once

// A user at the installer's window: clicks, ticks, keys and double clicks through QTest on the
// real widgets. Nothing here calls a handler.
#include "setup/gui/TForm1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

class WizardUser
{
public:
    explicit WizardUser(dorvant::TForm1& form) : m_form(form) {}

    template <typename T = QWidget> T* control(const char* name) const
    {
        T* found = m_form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    bool shown(const char* name) const { return control(name)->isVisible(); }

    void click(const char* buttonName)
    {
        auto* button = control<QAbstractButton>(buttonName);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << buttonName;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void next() { click("Button_Next"); }

    // A click on the box's square.
    void tick(const char* boxName)
    {
        auto* box = control<QCheckBox>(boxName);
        ASSERT_TRUE(box->isVisible() && box->isEnabled()) << boxName;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect square =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, square.center());
    }

    // Replaces the text of an edit by typing, one key per character.
    void type(const char* field, const QString& text)
    {
        auto* edit = control<QLineEdit>(field);
        ASSERT_TRUE(edit->isVisible() && edit->isEnabled()) << field;
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(c.toUpper().unicode()), QString(c),
                                    Qt::NoModifier);
            }
        }
    }

    // Press, release, the second press (the double click), release.
    static void doubleClick(QWidget* target, QPoint at)
    {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // The page title: the second line of the header.
    QString header() const
    {
        const QStringList lines = control<QTextEdit>("Memo_Main")->toPlainText().split(u'\n');
        return lines.size() > 1 ? lines.at(1) : QString();
    }
    QString labelText(const char* name) const;

private:
    dorvant::TForm1& m_form;
};

#include <QLabel>

inline QString WizardUser::labelText(const char* name) const
{
    return control<QLabel>(name)->text();
}
