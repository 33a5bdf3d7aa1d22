/*
 * Saves and changes act files that several people may write, holding a FileLock across the read,
 * the comparison and the write. A load returns a signature of the bytes it read; SaveSharedAct
 * compares that with the file as it is now, then overwrites, merges elimination dates or reports a
 * conflict. A successful save returns a new signature, which the caller needs for its next save.
 */
#include "editor/storage/ActSharing.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace dorvant {

namespace {

// An act as stored, with every elimination date taken out: two acts that differ only in
// their marks give the same bytes.
QByteArray withoutMarks(const ActHeader& header, EntryList entries)
{
    for (DefectEntry& entry : entries) {
        entry.EliminationDate = 0;
    }
    return WriteActBytes(header, entries);
}

// Entries are paired by index, so both lists must have the same length and order; SaveSharedAct
// checks this first. Ours 0 and theirs 45000 gives 45000 and counts as taken; ours 45010 and
// theirs 45000 also gives 45000 but is not counted, as the entry was already eliminated here.
int mergeMarks(EntryList& ours, const EntryList& theirs)
{
    int taken = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const DayNumber other = theirs[i].EliminationDate;
        DayNumber& mine = ours[i].EliminationDate;
        if (other == 0) {
            continue;
        }
        if (mine == 0) {
            ++taken;
            mine = other;
        } else if (other < mine) {
            mine = other;
        }
    }
    return taken;
}

// Call it with the lock on `path` held: the signature takes the file's time after the write, and
// another writer in between would change it. It sets the outcome only on failure, so callers may
// set Saved or Merged beforehand.
bool writeAndSign(const QString& path, const ActHeader& header, const EntryList& entries,
                  SharedSaveResult& result)
{
    const QByteArray bytes = WriteActBytes(header, entries);
    if (!SaveWholeFile(path, bytes, result.error)) {
        result.outcome = SharedSaveOutcome::Failed;
        return false;
    }
    result.signature = SignatureOf(path, bytes);
    return true;
}

} // namespace

// Only the time comes from the disk. A SHA-256 digest has 32 bytes even for empty content, so an
// empty digest marks a signature that was never filled.
ActSignature SignatureOf(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    return {bytes.size(), info.lastModified().toUTC(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

ActLoadResult LoadActWithSignature(const QString& path, ActContent& out, ActSignature& signature,
                                   QString& error)
{
    QByteArray bytes;
    if (const ActLoadResult read = ReadActFileBytes(QFile::encodeName(path), path, bytes, error);
        read != ActLoadResult::Loaded) {
        return read;
    }
    if (!ReadActBytes(bytes, path, out, error)) {
        return ActLoadResult::Damaged;
    }
    // Taken from the bytes just parsed, not from a second read, so a write that lands in between
    // still shows at the next save.
    signature = SignatureOf(path, bytes);
    return ActLoadResult::Loaded;
}

SharedSaveResult SaveSharedAct(const QString& path, const ActHeader& header, EntryList& entries,
                               const ActSignature& loaded)
{
    SharedSaveResult result;
    FileLock lock(path);
    if (!lock.lock(ActLockWaitMs, result.error)) {
        return result;
    }
    QByteArray bytes;
    QString readError;
    const ActLoadResult read = ReadActFileBytes(QFile::encodeName(path), path, bytes, readError);
    // The time counts too: a file rewritten with the same bytes at another time goes on to the
    // merge below, with nothing taken.
    if (read == ActLoadResult::Loaded && SignatureOf(path, bytes) == loaded) {
        result.outcome = SharedSaveOutcome::Saved;
        writeAndSign(path, header, entries, result);
        return result;
    }
    // Bound to a file that was not there when it was read, and still is not: nobody else's.
    if (read == ActLoadResult::CannotOpen && loaded.digest.isEmpty() &&
        !QFileInfo(path).isSymLink() && !QFileInfo::exists(path)) {
        result.outcome = SharedSaveOutcome::Saved;
        writeAndSign(path, header, entries, result);
        return result;
    }
    // Something is there that cannot be read (a folder, no permission): not written over.
    if (read == ActLoadResult::CannotOpen &&
        (QFileInfo::exists(path) || QFileInfo(path).isSymLink())) {
        result.error = readError;
        return result;
    }
    // The disk is compared with what is being saved, not with what was loaded. An entry added here
    // while someone else marked one is therefore a Conflict (6 entries against 5).
    ActContent onDisk;
    if (read == ActLoadResult::Loaded && ReadActBytes(bytes, path, onDisk, readError) &&
        onDisk.entries.size() == entries.size() &&
        withoutMarks(onDisk.header, onDisk.entries) == withoutMarks(header, entries)) {
        // Merged in a copy, so that a failed write leaves the caller's entries as they were.
        EntryList merged = entries;
        const int taken = mergeMarks(merged, onDisk.entries);
        result.outcome = SharedSaveOutcome::Merged;
        if (writeAndSign(path, header, merged, result)) {
            entries = std::move(merged);
            result.eliminationsTaken = taken;
        }
        return result;
    }
    result.outcome = SharedSaveOutcome::Conflict;
    return result;
}

SharedSaveResult SaveNewAct(const QString& folder, const ActHeader& header,
                            const EntryList& entries, QString& path)
{
    SharedSaveResult result;
    if (!MakeActsFolder(folder, result.error)) {
        return result;
    }
    for (;;) {
        const QString candidate = FreeActPath(folder, header);
        FileLock lock(candidate);
        if (!lock.lock(ActLockWaitMs, result.error)) {
            return result;
        }
        // Taken by someone else between the look and the lock: the next free name.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
            // A link whose target is missing counts as taken, though exists() is false for it.
            continue;
        }
        if (writeAndSign(candidate, header, entries, result)) {
            result.outcome = SharedSaveOutcome::Saved;
            path = candidate;
        }
        return result;
    }
}

// Callers tell the endings apart by lockFailed, then load, then written: when `change` returns
// false, load is Loaded and written stays false. The locks are held while `change` runs, and
// lockWaitMs applies to each lock separately.
SharedChangeResult ChangeSharedAct(const QString& path, const QString& target, int lockWaitMs,
                                   const std::function<bool(ActContent&)>& change)
{
    SharedChangeResult result;
    FileLock lock(path);
    if (!lock.lock(lockWaitMs, result.error)) {
        result.lockFailed = true;
        return result;
    }
    // Another target is a file of its own: it is locked too.
    std::optional<FileLock> targetLock;
    if (QFileInfo(target).absoluteFilePath() != QFileInfo(path).absoluteFilePath()) {
        targetLock.emplace(target);
        if (!targetLock->lock(lockWaitMs, result.error)) {
            result.lockFailed = true;
            return result;
        }
    }
    ActContent act;
    result.load = LoadActFile(path, act, result.error);
    if (result.load != ActLoadResult::Loaded) {
        return result;
    }
    if (!change(act)) {
        return result;
    }
    result.written = SaveActFile(target, act.header, act.entries, result.error);
    return result;
}

} // namespace dorvant
