/*
 * Builds a real acts folder on disk, opens the window over it, and lets tests drive the window and
 * then check both sides. Acts are written before the window starts, and a test may rewrite them
 * later to play someone else changing the file. Input goes through mouse and keys, while results
 * are read from the window's labels and list or loaded back from disk. The window's mode is not
 * set here, so tests switch it themselves.
 */
#pragma once

// The main window in dispatcher mode over a folder of two acts, with a user at it.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserActions.h"

#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

inline const char* const kFirst = "ПД-3 01.03.2008.cod";
inline const char* const kSecond = "ПД-4 02.03.2008.cod";

class Dispatcher : public ::testing::Test, protected EditorSession
{
protected:
    void SetUp() override
    {
        QDir().mkpath(folders.acts);
        storeAct(kFirst, "01.03.2008", 3);
        storeAct(kSecond, "02.03.2008", 2);
        start();
    }

    // An act of `count` entries due a week after the inspection, the first `eliminated`
    // of them eliminated in time, in the acts folder or the given one.
    void storeAct(const char* name, const char* date, int count, int eliminated = 0,
                  const QString& folder = QString())
    {
        dorvant::ActHeader header;
        header.InspectionDate = date;
        // Section 3 whatever the file name says, so the ПД-4 act, when saved as new, is named
        // ПД-3.
        header.SectionNo = "3";
        header.Station = dorvant::cp("Луга");
        header.ChairmanName = dorvant::cp("Иванов И.И.");
        dorvant::EntryList entries;
        for (int i = 0; i < count; ++i) {
            dorvant::DefectEntry entry;
            entry.Place = dorvant::cp("Стр.1");
            entry.PhraseCode = 5;
            // Fixed, not computed from `date`: with today at 12.03.2008, open entries are four
            // days overdue.
            entry.Deadline = dorvant::dayNumber(QDate(2008, 3, 8));
            entry.Station = header.Station;
            entry.SectionNo = QByteArray("3");
            // With count 3 and eliminated 1, only entry 0 is marked; the others stay open.
            if (i < eliminated) {
                entry.EliminationDate = dorvant::dayNumber(QDate(2008, 3, 5));
            }
            entries.push_back(entry);
        }
        const QString path = folder.isEmpty() ? actPath(name) : folder + QLatin1Char('/') + u(name);
        QString error;
        ASSERT_TRUE(dorvant::SaveActFile(path, header, entries, error)) << error.toStdString();
    }

    QString actPath(const char* name) const { return folders.acts + QLatin1Char('/') + u(name); }
    // An empty name gives the archive folder with its trailing slash.
    QString archived(const char* name) const
    {
        return folders.acts + u("/Отработанные/") + u(name);
    }
    QListWidget* files() { return user->control<QListWidget>("FileListBox1"); }
    QStringList listed()
    {
        QStringList names;
        for (int i = 0; i < files()->count(); ++i) {
            names << files()->item(i)->text();
        }
        return names;
    }
    QString label(const char* name) { return user->control<QLabel>(name)->text(); }

    // The same button switches back, so a second call leaves dispatcher mode.
    void toDispatcher() { user->click("Dispr"); }
    void pick(const char* name)
    {
        const QList<QListWidgetItem*> items = files()->findItems(u(name), Qt::MatchExactly);
        // Returns before items[0] is touched when nothing matches, but the calling test carries
        // on.
        ASSERT_EQ(items.size(), 1) << name;
        UserActions::doubleClick(files()->viewport(), files()->visualItemRect(items[0]).center());
    }
    void typeNumbers(const char* text)
    {
        user->type("Edit155", QString::fromLatin1(text));
        user->key(Qt::Key_Return);
    }
    dorvant::EntryList stored(const QString& path)
    {
        dorvant::ActContent act;
        QString error;
        // EXPECT, because ASSERT cannot be used in a function returning a value; callers therefore
        // check the size before indexing.
        EXPECT_EQ(dorvant::LoadActFile(path, act, error), dorvant::ActLoadResult::Loaded)
            << error.toStdString();
        return act.entries;
    }
};
