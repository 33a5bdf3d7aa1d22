// Acts that several people change: saves that merge or refuse, names that never replace
// another act, and the archive move.
#include "common/platform/FileLock.h"
#include "editor/analysis/WorkedOutActs.h"
#include "editor/storage/ActSharing.h"
#include "tests/support/HostileFolder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Checks on real files how acts are saved and archived when someone else may have touched the same
// folder. A shared save starts from the signature taken at loading and ends as saved, merged or
// refused; the other two cases look at the numbered names given to new acts and to acts moved into
// the archive. Each test goes through a table or a sequence of saves, then reads the files back
// and compares contents as well as outcomes, so that a lost mark or a replaced file shows up.
ActContent load(const QString& path)
{
    ActContent act;
    QString error;
    // A failed load is recorded but does not stop the test; the caller then gets the act in
    // whatever state the load left it.
    EXPECT_EQ(LoadActFile(path, act, error), ActLoadResult::Loaded) << error.toStdString();
    return act;
}

} // namespace

TEST(SharedActSave, MarksMadeElsewhereAreMergedAndAnyOtherChangeIsNeverOverwritten)
{
    const struct
    {
        const char* what;
        // What someone else did to the file after the window read it.
        std::function<void(ActContent&)> elsewhere;
        // Deletes the file after the window has read it, which is how a move by someone else looks
        // from the window.
        bool removeFile;
        SharedSaveOutcome outcome;
        // The window itself always marks entry 1 with 45010. When both sides marked it, the
        // earlier day wins: 45005 replaces 45010, but 45015 gives way to it.
        std::vector<DayNumber> marks; // the file's eliminations afterwards (Merged, Saved)
        // Counts marks gained for entries the window had left open. An earlier day for an entry
        // the window had marked too is merged but counts as 0.
        int taken;
    } rows[] = {
        {"nothing", nullptr, false, SharedSaveOutcome::Saved, {0, 45010, 0}, 0},
        {"marked another entry",
         [](ActContent& a) { a.entries[2].EliminationDate = 45020; },
         false,
         SharedSaveOutcome::Merged,
         {0, 45010, 45020},
         1},
        {"marked the same entry earlier",
         [](ActContent& a) { a.entries[1].EliminationDate = 45005; },
         false,
         SharedSaveOutcome::Merged,
         {0, 45005, 0},
         0},
        {"marked the same entry later",
         [](ActContent& a) { a.entries[1].EliminationDate = 45015; },
         false,
         SharedSaveOutcome::Merged,
         {0, 45010, 0},
         0},
        {"added an entry",
         [](ActContent& a) { a.entries.push_back(a.entries.front()); },
         false,
         SharedSaveOutcome::Conflict,
         {},
         0},
        {"changed a place",
         [](ActContent& a) { a.entries[0].Place = "other"; },
         false,
         SharedSaveOutcome::Conflict,
         {},
         0},
        {"changed the station",
         [](ActContent& a) { a.header.Station = "other"; },
         false,
         SharedSaveOutcome::Conflict,
         {},
         0},
        {"moved it away", nullptr, true, SharedSaveOutcome::Conflict, {}, 0},
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u("act.cod"));
        const ActContent original = HostileGoodAct("Луга");
        QString error;
        ASSERT_TRUE(SaveActFile(path, original.header, original.entries, error));
        ActContent window;
        ActSignature signature;
        // The signature describes the file as the window read it, so it has to be taken before the
        // change made elsewhere.
        ASSERT_EQ(LoadActWithSignature(path, window, signature, error), ActLoadResult::Loaded);
        window.entries[1].EliminationDate = 45010; // the window's own mark

        // A row without a change holds an empty std::function, and calling that would throw.
        if (row.elsewhere) {
            ActContent other = load(path);
            row.elsewhere(other);
            ASSERT_TRUE(SaveActFile(path, other.header, other.entries, error));
        }
        if (row.removeFile) {
            ASSERT_TRUE(QFile::remove(path));
        }
        // Taken after the change made elsewhere, so a refused save is compared with the other
        // person's version and not with the original.
        const QByteArray before = readAll(path);
        const SharedSaveResult saved =
            SaveSharedAct(path, window.header, window.entries, signature);
        EXPECT_EQ(saved.outcome, row.outcome) << row.what << " " << saved.error.toStdString();
        if (row.outcome == SharedSaveOutcome::Conflict) {
            EXPECT_EQ(readAll(path), before) << row.what;
            // A refused save must not bring back a file that was moved away, or the act would
            // exist in two places.
            EXPECT_EQ(QFile::exists(path), !row.removeFile) << row.what;
            continue;
        }
        const ActContent after = load(path);
        std::vector<DayNumber> marks;
        for (const DefectEntry& entry : after.entries) {
            marks.push_back(entry.EliminationDate);
        }
        EXPECT_EQ(marks, row.marks) << row.what;
        EXPECT_EQ(saved.eliminationsTaken, row.taken) << row.what;
        // The window now shows what the file holds, and a second save is a plain one.
        EXPECT_EQ(window.entries, after.entries) << row.what;
        // The save has to go on with the signature it returned. The one from loading describes the
        // file before this save.
        EXPECT_EQ(SaveSharedAct(path, window.header, window.entries, saved.signature).outcome,
                  SharedSaveOutcome::Saved)
            << row.what;
    }
}

TEST(SharedActSave, ANewActTakesANameFreeInTheActsFolderAndInTheArchive)
{
    QTemporaryDir dir;
    const QString acts = dir.path();
    const ActContent act = HostileGoodAct("Луга");
    ASSERT_TRUE(QDir().mkpath(WorkedOutFolder(acts)));
    // The first act of the day was worked out already.
    ASSERT_TRUE(writeAll(WorkedOutFolder(acts) + u("/ПД-3 10.03.2024.cod"), "archived"));
    QString first;
    QString second;
    ASSERT_EQ(SaveNewAct(acts, act.header, act.entries, first).outcome, SharedSaveOutcome::Saved);
    ASSERT_EQ(SaveNewAct(acts, act.header, act.entries, second).outcome, SharedSaveOutcome::Saved);
    // The plain name is free in the acts folder but taken in the archive, so numbering starts at
    // (2). The second save then finds (2) in the acts folder and moves on to (3).
    EXPECT_EQ(first, acts + u("/ПД-3 10.03.2024 (2).cod"));
    EXPECT_EQ(second, acts + u("/ПД-3 10.03.2024 (3).cod"));
    EXPECT_EQ(readAll(WorkedOutFolder(acts) + u("/ПД-3 10.03.2024.cod")), "archived");
    // The lock file must be gone once the save is over.
    EXPECT_FALSE(QFile::exists(FileLock::lockFilePathOf(first)));
}

TEST(WorkedOutMove, AnArchivedActIsNeverReplacedByOtherBytes)
{
    const struct
    {
        const char* what;
        // File names with their contents, written before the move and compared again after it.
        std::vector<std::pair<const char*, QByteArray>> archived; // already there
        bool withDocument;
        // The name without extension, shared by the act and its document. A name is taken if
        // either file exists in the archive, even when the act being moved has no document, since
        // it would otherwise end up next to a document of another act.
        const char* actLandsAs;
    } rows[] = {
        {"empty archive", {}, true, "ПД-3 10.03.2024"},
        {"another act of the name",
         {{"ПД-3 10.03.2024.cod", "other act"}},
         true,
         "ПД-3 10.03.2024 (2)"},
        {"only another document of the name",
         {{"ПД-3 10.03.2024.doc", "other doc"}},
         true,
         "ПД-3 10.03.2024 (2)"},
        {"another document and no document of ours",
         {{"ПД-3 10.03.2024.doc", "other doc"}},
         false,
         "ПД-3 10.03.2024 (2)"},
        {"names taken up to (3)",
         {{"ПД-3 10.03.2024.cod", "a"}, {"ПД-3 10.03.2024 (2).cod", "b"}},
         true,
         "ПД-3 10.03.2024 (3)"},
    };
    for (const auto& row : rows) {
        QTemporaryDir dir;
        const QString acts = dir.path();
        const QString archive = WorkedOutFolder(acts);
        ASSERT_TRUE(QDir().mkpath(archive));
        for (const auto& [name, bytes] : row.archived) {
            ASSERT_TRUE(writeAll(archive + u("/") + u(name), bytes));
        }
        const ActContent act = HostileGoodAct("Луга");
        QString error;
        ASSERT_TRUE(SaveActFile(acts + u("/ПД-3 10.03.2024.cod"), act.header, act.entries, error));
        // Read before the move, because afterwards the source is gone and only the archived copy
        // is left to compare.
        const QByteArray actBytes = readAll(acts + u("/ПД-3 10.03.2024.cod"));
        if (row.withDocument) {
            ASSERT_TRUE(writeAll(acts + u("/ПД-3 10.03.2024.doc"), "our doc"));
        }
        QString archivedName;
        ASSERT_TRUE(MoveWorkedOutAct(acts, u("ПД-3 10.03.2024.cod"), error, &archivedName))
            << row.what << error.toStdString();
        EXPECT_EQ(archivedName, u(row.actLandsAs) + u(".cod")) << row.what;
        EXPECT_EQ(readAll(archive + u("/") + archivedName), actBytes) << row.what;
        if (row.withDocument) {
            EXPECT_EQ(readAll(archive + u("/") + u(row.actLandsAs) + u(".doc")), "our doc")
                << row.what;
        }
        for (const auto& [name, bytes] : row.archived) {
            EXPECT_EQ(readAll(archive + u("/") + u(name)), bytes) << row.what << " " << name;
        }
        // Hidden files are listed too, so a leftover lock or temporary file with a leading dot
        // would also fail the test. Folders are not counted.
        EXPECT_TRUE(QDir(acts).entryList(QDir::Files | QDir::Hidden).isEmpty()) << row.what;
    }
}
