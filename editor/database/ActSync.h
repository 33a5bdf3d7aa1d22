#pragma once

#include "editor/analysis/ActScan.h"
#include "editor/database/ActStore.h"
#include "editor/database/PhotoSync.h"

namespace dorvant {

struct SyncReport
{
    int found = 0;     // act files under the folder
    int loaded = 0;    // new or changed, stored again
    int unchanged = 0; // skipped: same size and time, or the same bytes
    int removed = 0;   // gone from the folder, gone from the database
    // Every file that could not be read, stored without entries (new or not).
    std::vector<DamagedAct> damaged;
    int photoFolders = 0;     // photo folders stored anew
    int photosPrepared = 0;   // pictures prepared and stored
    qint64 photosRemoved = 0; // pictures no act holds any more, gone from the database
    // The photo folders' problems, as `photos` reports them (also of unchanged folders).
    QStringList photoProblems;
};

// Brings the unit's acts in the database in line with its folder tree (the acts folder and
// every sub-folder, "Отработанные" too): each new or changed act in a transaction of its own,
// so an interrupted sync leaves every act either as before or as now. The acts' photo folders
// go with them: their files as `photos` lists them and each picture of a defect prepared by
// `photos` once per digest. False with `error` when the database fails; what was stored until
// then stays.
bool SyncUnit(ActStore& store, const QString& unitName, const QString& folder, SyncReport& report,
              QString& error, const PhotoPreparer& photos);

// Which acts a query reads: the unit's own folder, or its whole tree.
enum class StoredScope
{
    Folder,
    Tree,
};

// The acts of the units, one unit after another, in the order the folder scans read them;
// `visit` gets each (its path relative to its unit's folder).
bool ReadUnits(ActStore& store, const std::vector<StoredUnit>& units, StoredScope scope,
               const std::function<void(ReadBackAct&)>& visit, QString& error);

// What a list reads of the units' own folders taken one after another as one merged list.
struct StoredList
{
    qint64 entries = 0;              // in the merged list
    std::vector<DamagedAct> damaged; // in scan order
};

// The merged list as the folder scans make it, without reading it whole: an act is worked
// out and leaves the list only while every entry read before it is eliminated, so the list
// is every entry from the first act with one not eliminated on. Of those, only the entries
// `filter` lets through reach `visit`, in scan order.
bool ReadUnitsList(ActStore& store, const std::vector<StoredUnit>& units, const EntryFilter& filter,
                   const std::function<void(const DefectEntry&)>& visit, StoredList& list,
                   QString& error);
// The same with the number of each entry's act.
bool ReadUnitsList(ActStore& store, const std::vector<StoredUnit>& units, const EntryFilter& filter,
                   const std::function<void(const DefectEntry&, qint64 actId)>& visit,
                   StoredList& list, QString& error);

} // namespace dorvant
