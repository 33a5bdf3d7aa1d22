#pragma once

#include "editor/storage/ActFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace dorvant {

// An acts folder is shared by several people: every read-change-write of an act holds the
// act's lock and reads the act again inside it.

// How long a save or a mark waits for another holder of the act's lock.
constexpr int ActLockWaitMs = 10000;

// What an act file held when it was read or written: enough to tell whether someone else
// wrote it since.
struct ActSignature
{
    qint64 size = 0;
    QDateTime modified;
    QByteArray digest;

    bool operator==(const ActSignature&) const = default;
};
ActSignature SignatureOf(const QString& path, const QByteArray& bytes);

enum class SharedSaveOutcome
{
    Saved,    // the file held what was loaded (or nothing): written over
    Merged,   // someone else marked eliminations: both sides' marks kept and written
    Conflict, // someone else changed more than eliminations: nothing written
    Failed    // locking, reading or writing failed: nothing written, `error` says why
};

struct SharedSaveResult
{
    SharedSaveOutcome outcome = SharedSaveOutcome::Failed;
    QString error;
    // What the file holds now (after Saved or Merged).
    ActSignature signature;
    // Entries that were eliminated only on disk (Merged).
    int eliminationsTaken = 0;
};

// Writes `entries` over the act at `path` that was read (or last written) as `loaded`.
// When the file changed since and only elimination dates differ (same header, same entries
// in the same order), the marks are merged into `entries` (an entry eliminated on either
// side stays eliminated, with the earlier date) and written. Any other change, also a
// file that is gone, is a Conflict and nothing is written.
SharedSaveResult SaveSharedAct(const QString& path, const ActHeader& header, EntryList& entries,
                               const ActSignature& loaded);

// A new act: written at FreeActPath(folder, header), taken under its lock so that two
// people saving acts of one name at once get two files. `path` gets where it went.
SharedSaveResult SaveNewAct(const QString& folder, const ActHeader& header,
                            const EntryList& entries, QString& path);

// Reads the act at `path` inside its lock, lets `change` change it, and writes it to
// `target` (the same file unless told otherwise) when `change` returns true.
struct SharedChangeResult
{
    ActLoadResult load = ActLoadResult::Loaded;
    bool lockFailed = false;
    bool written = false;
    QString error;
};
SharedChangeResult ChangeSharedAct(const QString& path, const QString& target, int lockWaitMs,
                                   const std::function<bool(ActContent&)>& change);

// Loads an act and tells what the file held.
ActLoadResult LoadActWithSignature(const QString& path, ActContent& out, ActSignature& signature,
                                   QString& error);

} // namespace dorvant
