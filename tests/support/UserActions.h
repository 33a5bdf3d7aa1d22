#pragma once

// A user at the main window: keys, clicks and menus through QTest on the real widgets, as
// the user gives them. Nothing here calls a handler or sets a flag.
#include "common/platform/Clock.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "tests/support/TestWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

class UserActions
{
public:
    explicit UserActions(dorvant::TAForm1& form) : m_form(form) {}

    template <typename T = QWidget> T* control(const char* name) const
    {
        T* found = m_form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The window in front, so that its shortcuts reach it.
    void activate()
    {
        m_form.activateWindow();
        QApplication::setActiveWindow(&m_form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_form));
    }

    // Replaces the text of an edit or an editable drop-down by typing.
    void type(const char* field, const QString& text)
    {
        QWidget* widget = control(field);
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            widget = box->lineEdit();
        }
        auto* edit = qobject_cast<QLineEdit*>(widget);
        ASSERT_NE(edit, nullptr) << field;
        ASSERT_TRUE(edit->isEnabled()) << field;
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }

    // Each character as its key; QTest::keyClicks knows only ASCII.
    static void typeText(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(target, c.toLatin1());
            } else {
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key(c.toUpper().unicode()),
                                    QString(c), Qt::NoModifier);
            }
        }
    }

    void click(const char* buttonName)
    {
        auto* button = control<QAbstractButton>(buttonName);
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << buttonName;
        QTest::mouseClick(button, Qt::LeftButton);
    }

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

    // A key as the keyboard gives it: to the widget that has the focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &m_form, Qt::Key(key), modifiers);
    }

    // Opens a menu of the menu bar with the mouse and clicks one of its items.
    void chooseMenu(const char* menuName, const char* itemName)
    {
        auto* bar = control<QMenuBar>("MainMenu1");
        auto* menu = control<QMenu>(menuName);
        auto* item = m_form.findChild<QAction*>(QString::fromLatin1(itemName));
        ASSERT_NE(item, nullptr) << itemName;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); })) << menuName;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(item).center());
    }

    // A double click as the mouse gives it: press, release, the second press (the double
    // click), release. QTest::mouseDClick alone sends only the third.
    static void doubleClick(QWidget* target, QPoint at)
    {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // One place composed: the place typed, the boxes ticked, "Следующее место" clicked.
    void compose(const QString& place, std::initializer_list<const char*> boxes)
    {
        type("Edit1", place);
        for (const char* box : boxes) {
            tick(box);
        }
        click("Dalee");
    }

private:
    dorvant::TAForm1& m_form;
};

// The editor started in a fresh folder on the morning of 12.03.2008, with a user at it.
struct EditorSession
{
    // Call once the settings folder holds what the run should start with.
    void start()
    {
        EXPECT_TRUE(home.isValid());
        form = makeTestWindow(folders, dialogs, clock);
        user = std::make_unique<UserActions>(*form);
        user->activate();
        dialogs.clear();
    }

    QTemporaryDir home;
    TestWindowFolders folders{home.path()};
    dorvant::RecordingDialogs dialogs;
    dorvant::FixedClock clock{QDateTime(QDate(2008, 3, 12), QTime(9, 0))};
    std::unique_ptr<dorvant::TAForm1> form;
    std::unique_ptr<UserActions> user;
};
