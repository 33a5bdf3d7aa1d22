/*
 * Works out what a sync should store for an act's photo folder, and leaves the writing to its
 * caller. PhotoFolderSignature hashes the folder's listing without reading the pictures, which is
 * enough to notice a changed folder. PlanPhotoFolder then matches the files with the act's entries
 * and takes digests from KnownPhotoFiles where it can, reading the others through PhotoFileDigest.
 * A picture that can't be read becomes a link with a reason and does not stop the plan.
 */
#include "editor/database/PhotoSync.h"

#include "common/platform/ConfinedFolder.h"
#include "common/platform/PathInfo.h"
#include "editor/storage/ActPhotos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace dorvant {

void KnownPhotoFiles::add(const PhotoLink& link)
{
    // A second link with the same name, size and time replaces the first.
    m_links.insert(key(link.file, link.size, link.modifiedNs), link);
}

// The pointer leads into the hash, so it must not be kept across a later `add`.
const PhotoLink* KnownPhotoFiles::find(const QString& file, qint64 size, qint64 modifiedNs) const
{
    const auto found = m_links.constFind(key(file, size, modifiedNs));
    return found == m_links.constEnd() ? nullptr : &*found;
}

QString KnownPhotoFiles::key(const QString& file, qint64 size, qint64 modifiedNs)
{
    // The name goes in last: a "%1" inside it is then not taken for a place to fill, and a slash
    // in it can't blur the two numbers. A file a.jpg of 2048 bytes with time 5 gives
    // "2048/5/a.jpg".
    return QStringLiteral("%1/%2/%3").arg(size).arg(modifiedNs).arg(file);
}

bool PhotoFolderSignature(const QString& actPath, QByteArray& signature)
{
    const QString path = PhotoFolderOf(actPath);
    const PathInfo there = LookAtPath(QFile::encodeName(path));
    if (!there.ok()) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    ConfinedFolder folder;
    QString reason;
    // A folder that is there but can't be opened still gets a signature, made from the reason. It
    // stays the same while the reason does and changes once the folder opens.
    if (!folder.open(path, ConfinedFolder::Mode::Existing, reason)) {
        hash.addData(reason.toUtf8());
        signature = hash.result();
        return true;
    }
    // What `photos` reads of the folder: its visible entries (the thumbnails' hidden folder
    // changes whenever the window shows the strip, and is no picture).
    for (const ConfinedFolder::Entry& entry : folder.list()) {
        if (entry.name.startsWith(QLatin1Char('.'))) {
            continue;
        }
        // The NUL bytes keep the fields apart, as no file name can contain one. The lines are
        // hashed in the order of the listing, so the same files in another order give another
        // signature.
        QByteArray line = entry.name.toUtf8() + '\0' + (entry.folder ? "d" : "f") + '\0' +
                          entry.problem.toUtf8() + '\0';
        // Subfolders and entries with a problem count by name, kind and problem only.
        if (!entry.folder && entry.problem.isEmpty()) {
            const PathInfo info = LookAtPath(QFile::encodeName(folder.filePath(entry.name)));
            line += QByteArray::number(info.size) + '/' + QByteArray::number(info.modifiedNs);
        }
        hash.addData(line + '\n');
    }
    signature = hash.result();
    return true;
}

// An empty file still has a 32-byte digest, so an empty result always means failure. The file is
// read in parts of 1 MiB, which keeps a large picture out of memory.
QByteArray PhotoFileDigest(const QString& folderPath, const QString& name, QString& reason)
{
    ConfinedFolder folder;
    RegularFileReader file;
    if (!folder.open(folderPath, ConfinedFolder::Mode::Existing, reason) ||
        !folder.openFile(name, MaxPhotoBytes, file, reason)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray part;
    for (;;) {
        part.clear();
        if (!file.read(1 << 20, part, reason)) {
            return {};
        }
        if (part.isEmpty()) {
            break;
        }
        hash.addData(part);
    }
    return hash.result();
}

void PlanPhotoFolder(const QString& actPath, const EntryList& entries, const QByteArray& signature,
                     const KnownPhotoFiles& known, const PhotoPreparer& preparer, PhotoPlan& plan)
{
    plan.step = PhotoPlan::Write;
    plan.folderPath = PhotoFolderOf(actPath);
    plan.folder.signature = signature;
    plan.links.clear();
    const PhotoListing listing = ListPhotos(actPath, entries);
    plan.folder.problems = listing.problems(plan.folderPath).join(QLatin1Char('\n'));
    const QDir folder(plan.folderPath);
    for (std::size_t i = 0; i < listing.byEntry.size(); ++i) {
        for (const PhotoRecord& record : listing.byEntry[i]) {
            PhotoLink link;
            link.kind = PhotoLink::Linked;
            // The index of the entry in `entries`; all pictures of one entry share it.
            link.position = int(i);
            link.file = record.file;
            link.after = record.after;
            const QString path = folder.filePath(record.file);
            const PathInfo info = LookAtPath(QFile::encodeName(path));
            link.size = info.size;
            link.modifiedNs = info.modifiedNs;
            // A known file keeps its digest and day without being opened. A change of name, size
            // or time makes it unknown, and it is read again.
            if (const PhotoLink* before = known.find(link.file, link.size, link.modifiedNs);
                before && info.ok()) {
                link.digest = before->digest;
                link.taken = before->taken;
            } else if (!info.ok()) {
                // Gone since the folder was listed: as the document tells a missing picture.
                link.reason = QStringLiteral("фото не найдено: %1").arg(record.file);
            } else {
                QString reason;
                link.digest = PhotoFileDigest(plan.folderPath, record.file, reason);
                if (link.digest.isEmpty()) {
                    link.reason = QStringLiteral("«%1» не читается: %2").arg(record.file, reason);
                } else if (preparer.takenOn) {
                    const QDate taken = preparer.takenOn(path);
                    // 0 stands for a picture whose day is not known.
                    link.taken = taken.isValid() ? dayNumber(taken) : 0;
                }
            }
            plan.links.push_back(link);
        }
    }
    // These files belong to no entry, so they get no digest, size or time. They follow the linked
    // pictures, and putActPhotos numbers the links in this order.
    const auto add = [&](int kind, const QString& file, const QString& reason = {}) {
        PhotoLink link;
        link.kind = kind;
        link.file = file;
        link.reason = reason;
        plan.links.push_back(link);
    };
    for (const QString& file : listing.unlinked) {
        add(PhotoLink::Unlinked, file);
    }
    for (const QString& file : listing.missing) {
        add(PhotoLink::Missing, file);
    }
    for (const PhotoProblem& problem : listing.unreadable) {
        add(PhotoLink::Unreadable, problem.file, problem.reason);
    }
}

} // namespace dorvant
