#pragma once

#include "common/platform/FolderListing.h"
#include "common/text/Dates.h"
#include "editor/storage/ActHeader.h"
#include "editor/storage/DefectEntry.h"
#include "editor/storage/EntryRules.h"
#include "editor/storage/EntryView.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace dorvant {

// The act files ("*.cod") of one folder as full paths, in code-point order of their names
// (as `LC_ALL=C ls` lists them), whatever order the file system keeps. Sub-folders are
// not entered (nor a folder named "*.cod"), hidden files are included, and so is anything
// else of that name (a pipe, a broken link), for the reader to refuse and report. A name
// that is not valid UTF-8 is kept by its bytes and shown through Windows-1251.
std::vector<ListedFile> ListActFiles(const QString& folder);
QStringList ActFilesOf(const QString& folder);

// What the scan tells its caller while it reads.
struct ScanHooks
{
    // An act was read and its entries appended: the window shows its header and binds
    // the list to it, as loading an act does.
    std::function<void(const QString& path, const ActHeader& header)> actRead;
    // Every entry of the list is eliminated: the act just read is worked out. The window
    // saves and moves it; the list is emptied afterwards in any case.
    std::function<void(const QString& path, const ActHeader& header)> workedOut;
    // Files read of files found, after each file.
    std::function<void(int read, int found)> progress;
};

struct ActContent;

struct DamagedAct
{
    QString path;
    QString error;
};

struct TreeScanResult
{
    QStringList acts;
    std::vector<DamagedAct> damaged;
};

struct ScanResult
{
    QStringList acts;      // every act file found, in scan order
    QStringList workedOut; // the acts closed on the way, in order
    // Every file that could not be read (damaged, unreadable, not a file) with its reason.
    std::vector<DamagedAct> damaged;
    // Over the merged list after the last file; each entry measured against its own act's
    // inspection date.
    EntryCountsResult counts;
};

// The merged list built act by act as ScanActs builds it, for acts that come from elsewhere
// than a folder (a database) as well: worked-out acts leave the list, counters follow it.
class ActScanFold
{
public:
    // Where the entries of the merged list go when it is not held: each entry with its act's
    // inspection date, and the word that the list was emptied (a worked-out act).
    struct Sink
    {
        std::function<void(const DefectEntry& entry, DayNumber inspection)> add;
        std::function<void()> clear;
    };

    ActScanFold(EntryList& list, std::vector<DayNumber>& actDates, DayNumber today,
                const ScanHooks& hooks = {});
    // The list is not held: only the counters, the act names and what `sink` keeps.
    ActScanFold(DayNumber today, Sink sink, const ScanHooks& hooks = {});
    // An act read whole: its entries are moved out of `act`.
    void read(const QString& path, ActContent& act);
    // A file that could not be read, with the reason.
    void damaged(const QString& path, const QString& error);
    ScanResult& result() { return m_result; }

private:
    EntryList* m_list = nullptr;
    std::vector<DayNumber>* m_dates = nullptr;
    DayNumber m_today;
    ScanHooks m_hooks;
    Sink m_sink;
    ScanResult m_result;
    qint64 m_size = 0; // entries in the merged list
    qint64 m_eliminated = 0;
};

// The acts of `folder` in ActFilesOf order handed to `fold` one at a time.
void ScanActsInto(const QString& folder, ActScanFold& fold, const ScanHooks& hooks = {});

// Every act under `folder` (ActFilesOfTree order), each entry handed to `visit` in turn and
// not kept; the acts and the files that could not be read come back.
TreeScanResult VisitActTree(const QString& folder,
                            const std::function<void(const DefectEntry&)>& visit);

// Reads every act of `folder` into `list` (emptied first), in ActFilesOf order: each file
// once, its entries moved in. `actDates` gets each entry's act inspection date beside it.
// A damaged or unreadable file adds nothing and is listed in the result with its reason.
ScanResult ScanActs(const QString& folder, EntryList& list, std::vector<DayNumber>& actDates,
                    DayNumber today, const ScanHooks& hooks = {});

// Every act file under `folder`: the files of a folder first, in code-point order, then its
// sub-folders in the same order, depth first. Hidden folders are skipped; a link to a
// folder is not followed and no folder is entered twice, so a link loop cannot hang it.
std::vector<ListedFile> ListActTree(const QString& folder);
QStringList ActFilesOfTree(const QString& folder);

// Every act under `folder` read into `list` (emptied first), in ActFilesOfTree order; no
// act is closed or moved.
TreeScanResult ScanActTree(const QString& folder, EntryList& list);

// The six counters over a merged list whose entries carry their acts' dates.
EntryCountsResult MergedCounts(EntryView list, const std::vector<DayNumber>& actDates,
                               DayNumber today);

} // namespace dorvant
