/*
 * Keeps the pictures of an act's defects: copies them into the act's photo folder, records them in
 * a JSON index there and works out from that index which defect each one belongs to. A record
 * carries the content of its defect plus a count among equal ones. DefectMatcher turns an entry
 * into that key and the key back into a position. Changes to the index go through lockAndLoad and
 * then PhotoIndex::save, while listing reads without the lock. When an entry is deleted, its
 * position must still be resolved against the list as it was before the deletion.
 */
#include "editor/storage/ActPhotos.h"

#include "common/platform/ConfinedFolder.h"
#include "common/platform/FileLock.h"
#include "common/platform/FileNames.h"
#include "common/text/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace dorvant {

namespace {

// Compares content only. The occurrence is left out, so equal defects all match and the callers
// count them to tell them apart. Free text counts only for a phrase code that uses it: otherwise
// the entry's side is taken as empty, just as DefectMatcher::describe stores it, so text left over
// in the entry does not break a link.
bool sameDefect(const DefectEntry& e, const PhotoRecord& r)
{
    return e.Place.text() == r.place && e.PhraseCode == r.phraseCode &&
           (usesFreeText(e.PhraseCode) ? e.FreeText.text() : QByteArray()) == r.freeText &&
           e.Deadline == r.deadline && e.Station.text() == r.station;
}

// Keys and stage words must stay in step with fromJson. The act's texts are held as CP1251 bytes
// and become Unicode here because JSON strings are Unicode; fromJson turns them back, which
// sameDefect needs for its byte comparison.
QJsonObject toJson(const PhotoRecord& r)
{
    return QJsonObject{
        {QStringLiteral("File"), r.file},
        {QStringLiteral("Stage"), r.after ? QStringLiteral("после") : QStringLiteral("до")},
        {QStringLiteral("Added"), r.added.toString(Qt::ISODate)},
        {QStringLiteral("Place"), fromCp1251(r.place)},
        {QStringLiteral("PhraseCode"), r.phraseCode},
        {QStringLiteral("FreeText"), fromCp1251(r.freeText)},
        {QStringLiteral("Deadline"), r.deadline},
        {QStringLiteral("Station"), fromCp1251(r.station)},
        {QStringLiteral("Occurrence"), r.occurrence},
    };
}

// Only a bad "File" refuses the record. Other fields that are missing or of the wrong type fall
// back: numbers to 0, so a record without "Occurrence" means the first equal defect, and a stage
// other than "после" reads as "до".
bool fromJson(const QJsonObject& o, PhotoRecord& r)
{
    if (!o.value(QStringLiteral("File")).isString()) {
        return false;
    }
    r.file = o.value(QStringLiteral("File")).toString();
    // A name that leaves the folder, or the index itself, is no picture of it: removing
    // such a "picture" would remove every link.
    if (r.file.isEmpty() || r.file.contains(QLatin1Char('/')) ||
        r.file.startsWith(QLatin1Char('.')) || r.file == PhotoIndexName) {
        return false;
    }
    r.after = o.value(QStringLiteral("Stage")).toString() == QStringLiteral("после");
    r.added = QDateTime::fromString(o.value(QStringLiteral("Added")).toString(), Qt::ISODate);
    r.place = toCp1251(o.value(QStringLiteral("Place")).toString());
    r.phraseCode = o.value(QStringLiteral("PhraseCode")).toInt();
    r.freeText = toCp1251(o.value(QStringLiteral("FreeText")).toString());
    r.deadline = o.value(QStringLiteral("Deadline")).toInt();
    r.station = toCp1251(o.value(QStringLiteral("Station")).toString());
    r.occurrence = o.value(QStringLiteral("Occurrence")).toInt();
    return true;
}

// A name in the folder for a copy of `source`: its own name, or "<stem> (2).<ext>", ...
// Anything already there counts, a broken link too, so a copy never lands on a link.
QString freeName(const ConfinedFolder& folder, const QString& source, const QSet<QString>& taken)
{
    // Only the last suffix is split off: "a.b.jpg" gives the stem "a.b" and the suffix "jpg", so a
    // second copy becomes "a.b (2).jpg".
    const QFileInfo info(source);
    QString stem = safeFileNameComponent(info.completeBaseName());
    if (stem.startsWith(QLatin1Char('.'))) {
        stem.replace(0, 1, QLatin1Char('_')); // a hidden name is no picture of the folder
    }
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = fitFileName(stem, suffix);
    // `taken` holds the names this attach has already tried, so one that saveNew refused is not
    // offered again. The index name is barred even while no index exists yet, or a picture could
    // occupy its place.
    for (int copy = 2; taken.contains(name) || folder.contains(name) || name == PhotoIndexName;
         ++copy) {
        name = fitFileName(stem, QStringLiteral(" (%1)").arg(copy) + suffix);
    }
    return name;
}

constexpr int kLockWaitMs = 10000;

// The index of an open photo folder; a problem when it is there and cannot be read.
void readIndex(const ConfinedFolder& folder, PhotoIndex& index)
{
    // No index is the normal state of a folder without linked pictures: the records stay empty and
    // no problem is set.
    if (!folder.contains(PhotoIndexName)) {
        return;
    }
    const QString path = QDir::toNativeSeparators(folder.filePath(PhotoIndexName));
    QByteArray bytes;
    QString reason;
    if (!folder.readFile(PhotoIndexName, MaxPhotoIndexBytes, bytes, reason)) {
        index.problem =
            QStringLiteral("Не удалось прочитать список фотографий «%1»: %2").arg(path, reason);
        return;
    }
    QJsonParseError parse;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &parse);
    // Two failures share this branch: text that is not JSON, and valid JSON of another shape, such
    // as a bare array, for which the parser has no error text to show.
    if (parse.error != QJsonParseError::NoError || !json.isObject()) {
        index.problem = QStringLiteral("Список фотографий «%1» повреждён: %2")
                            .arg(path, parse.error != QJsonParseError::NoError
                                           ? parse.errorString()
                                           : QStringLiteral("это не объект JSON"));
        return;
    }
    const QJsonArray photos = json.object().value(QStringLiteral("Photos")).toArray();
    for (const QJsonValue& value : photos) {
        PhotoRecord record;
        // An entry that fromJson refuses is skipped and the rest are still read. A missing
        // "Photos" array simply yields no records.
        if (fromJson(value.toObject(), record)) {
            index.records.push_back(record);
        }
    }
}

// The index under the act's lock, for a change: false with the reason when the lock or
// the index cannot be had.
bool lockAndLoad(const QString& actPath, FileLock& lock, PhotoIndex& index, QString& error)
{
    if (!lock.lock(kLockWaitMs, error)) {
        return false;
    }
    // Loaded only once the lock is held: an index read earlier could lack records another process
    // has added since, and saving it would drop them. The lock object belongs to the caller, so it
    // also covers the caller's save.
    index = PhotoIndex::load(actPath);
    if (!index.problem.isEmpty()) {
        error = index.problem + QStringLiteral("\nИсправьте или удалите его, затем повторите.");
        return false;
    }
    return true;
}

// The thumbnails of `file` (see PhotoThumbnail), which go with it.
void removeThumbnails(const ConfinedFolder& folder, const QString& file)
{
    ConfinedFolder thumbnails;
    QString reason;
    if (!thumbnails.openSub(folder, PhotoThumbnailFolderName, ConfinedFolder::Mode::Existing,
                            reason)) {
        return;
    }
    // The dot ends the match at the full file name: for "a.jpg" the prefix "a.jpg." takes
    // "a.jpg.x.png" but leaves "a.jpg2.x.png" alone. Failures here are ignored, so a leftover
    // thumbnail does not fail the removal of its picture.
    const QString prefix = file + QLatin1Char('.');
    for (const ConfinedFolder::Entry& entry : thumbnails.list()) {
        if (entry.name.startsWith(prefix) && entry.name.endsWith(QStringLiteral(".png"))) {
            thumbnails.remove(entry.name, reason);
        }
    }
}

// Removes the records `drop` picks and then their files, under the act's lock.
bool removeRecords(const QString& actPath, const std::function<bool(const PhotoRecord&)>& drop,
                   QString& error)
{
    FileLock lock(actPath);
    PhotoIndex photos;
    if (!lockAndLoad(actPath, lock, photos, error)) {
        return false;
    }
    QStringList files;
    std::erase_if(photos.records, [&](const PhotoRecord& r) {
        if (drop(r)) {
            files << r.file;
            return true;
        }
        return false;
    });
    if (files.isEmpty()) {
        return true;
    }
    // Opened before the index is written, so a folder that cannot be opened leaves the index as it
    // was.
    ConfinedFolder folder;
    if (!folder.open(photos.folder, ConfinedFolder::Mode::Existing, error)) {
        return false;
    }
    // The index goes first. If a file then cannot be removed, it remains as an unlinked picture;
    // the other order could leave records that name files already gone.
    if (!photos.save(error)) {
        return false;
    }
    for (const QString& file : files) {
        // The entry itself goes: a link, never what it leads to.
        if (!folder.remove(file, error)) {
            return false;
        }
        removeThumbnails(folder, file);
    }
    return true;
}

} // namespace

// Only the last suffix is replaced: "act.v2.cod" gives "act.v2.фото".
QString PhotoFolderOf(const QString& actPath)
{
    const QFileInfo info(actPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".фото"));
}

// Keeps a reference, not a copy: the list must outlive the matcher, and positions refer to the
// list as it stands at the time of the call.
DefectMatcher::DefectMatcher(const EntryList& entries) : m_entries(entries) {}

// Counts the equal entries before each match; `seen` advances only when the content matches. With
// equal defects at 1, 4 and 6, occurrence 1 passes over position 1 and returns 4. A negative
// occurrence, or one beyond the last equal entry, gives -1.
int DefectMatcher::find(const PhotoRecord& record) const
{
    int seen = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (sameDefect(m_entries[i], record) && seen++ == record.occurrence) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The inverse of find: with equal defects at 1, 4 and 6, index 4 gets occurrence 1. The index must
// be valid, as it is not checked here. File, stage and date are left to the caller.
void DefectMatcher::describe(int index, PhotoRecord& record) const
{
    const DefectEntry& e = m_entries[static_cast<std::size_t>(index)];
    record.place = e.Place.text();
    record.phraseCode = e.PhraseCode;
    record.freeText = usesFreeText(e.PhraseCode) ? e.FreeText.text() : QByteArray();
    record.deadline = e.Deadline;
    record.station = e.Station.text();
    // Counted after the other fields are filled, since sameDefect compares the entries with the
    // record itself.
    record.occurrence = 0;
    for (int i = 0; i < index; ++i) {
        if (sameDefect(m_entries[static_cast<std::size_t>(i)], record)) {
            ++record.occurrence;
        }
    }
}

// Takes no lock, so the result suits a look at the index; code that will save it goes through
// lockAndLoad. A missing folder gives an empty index without a problem, any other failure to open
// it sets one.
PhotoIndex PhotoIndex::load(const QString& actPath)
{
    PhotoIndex index;
    index.folder = PhotoFolderOf(actPath);
    ConfinedFolder folder;
    bool missing = false;
    QString reason;
    if (!folder.open(index.folder, ConfinedFolder::Mode::Existing, reason, &missing)) {
        if (!missing) {
            index.problem = reason;
        }
        return index;
    }
    readIndex(folder, index);
    return index;
}

bool PhotoIndex::save(QString& error) const
{
    ConfinedFolder target;
    if (!target.open(folder, ConfinedFolder::Mode::Create, error)) {
        return false;
    }
    QJsonArray photos;
    for (const PhotoRecord& record : records) {
        photos.append(toJson(record));
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("Photos"), photos}})
                                 .toJson(QJsonDocument::Indented);
    return target.save(PhotoIndexName, bytes, error);
}

// The index or folder problem comes first, then one line per unreadable file. Pictures that are
// missing or unlinked are not reported here. `folder` is needed because the entries hold bare file
// names.
QStringList PhotoListing::problems(const QString& folder) const
{
    QStringList lines;
    if (!problem.isEmpty()) {
        lines << problem;
    }
    for (const PhotoProblem& p : unreadable) {
        lines << QStringLiteral("Снимок «%1» не читается: %2")
                     .arg(QDir::toNativeSeparators(QDir(folder).filePath(p.file)), p.reason);
    }
    return lines;
}

// Sets what the index says against what the folder holds. Each visible file ends up under an
// entry, as unlinked or as unreadable. With a damaged index there are no records, so the readable
// pictures all come out as unlinked.
PhotoListing ListPhotos(const QString& actPath, const EntryList& entries)
{
    PhotoListing listing;
    // Sized before any early return, so callers can index it by entry even when there is no
    // folder.
    listing.byEntry.resize(entries.size());
    const QString path = PhotoFolderOf(actPath);
    ConfinedFolder folder;
    bool missing = false;
    if (!folder.open(path, ConfinedFolder::Mode::Existing, listing.problem, &missing)) {
        if (missing) {
            listing.problem.clear();
        }
        return listing;
    }
    PhotoIndex index;
    index.folder = path;
    readIndex(folder, index);
    listing.problem = index.problem;
    QHash<QString, QString> present; // name -> why it cannot be read, empty when it can
    // Sub-folders, dot names and the index are no pictures, so they are never reported as
    // unlinked.
    for (const ConfinedFolder::Entry& entry : folder.list()) {
        if (!entry.folder && !entry.name.startsWith(QLatin1Char('.')) &&
            entry.name != PhotoIndexName) {
            present.insert(entry.name, entry.problem);
        }
    }
    const DefectMatcher matcher(entries);
    QSet<QString> seen;
    for (const PhotoRecord& record : index.records) {
        const auto at = present.constFind(record.file);
        if (at == present.constEnd()) {
            listing.missing << record.file;
            continue;
        }
        if (!at->isEmpty()) {
            continue; // told once below, with the folder's other unreadable files
        }
        const int entry = matcher.find(record);
        if (entry < 0) {
            // The record's defect is not in the act. The file is not put in `seen`, so the last
            // loop lists it as unlinked.
            continue;
        }
        seen.insert(record.file);
        listing.byEntry[static_cast<std::size_t>(entry)].push_back(record);
    }
    QStringList names = present.keys();
    // The hash gives its keys in no fixed order; sorting keeps the lists the same from one call to
    // the next.
    std::sort(names.begin(), names.end());
    for (const QString& name : names) {
        if (!present.value(name).isEmpty()) {
            listing.unreadable.push_back({name, present.value(name)});
        } else if (!seen.contains(name)) {
            listing.unlinked << name;
        }
    }
    return listing;
}

// Works in two stages: all files are copied first, with their records held in `added`, then the
// index is extended in one locked step. A failure in either stage runs `undo`, which takes back
// the copies made so far.
bool AttachPhotos(const QString& actPath, const EntryList& entries, int index,
                  const QStringList& files, bool after, QString& error,
                  const std::function<void(int done)>& progress)
{
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        error = QStringLiteral("Нет неисправности с номером %1.").arg(index + 1);
        return false;
    }
    // A damaged index stops the attach before any copy is made.
    if (const PhotoIndex before = PhotoIndex::load(actPath); !before.problem.isEmpty()) {
        error = before.problem + QStringLiteral("\nИсправьте или удалите его, затем повторите.");
        return false;
    }
    ConfinedFolder folder;
    if (!folder.open(PhotoFolderOf(actPath), ConfinedFolder::Mode::Create, error)) {
        return false;
    }
    const DefectMatcher matcher(entries);
    QSet<QString> taken;
    QStringList copied;
    // Removal errors go to a separate string, so `error` still tells the caller why the attach
    // failed.
    const auto undo = [&] {
        QString ignored;
        for (const QString& name : copied) {
            folder.remove(name, ignored);
        }
    };
    std::vector<PhotoRecord> added;
    for (int i = 0; i < files.size(); ++i) {
        // Copied, never moved: the user's own picture stays where it was.
        RegularFileReader source;
        QString reason;
        if (!source.open(QFile::encodeName(files[i]), reason) ||
            !source.checkSize(MaxPhotoBytes, reason)) {
            error = QStringLiteral("Не удалось прочитать «%1»: %2")
                        .arg(QDir::toNativeSeparators(files[i]), reason);
            undo();
            return false;
        }
        QString name;
        bool nameTaken = true;
        // Another attach may take the same name at the same moment: the next one is tried.
        for (int attempt = 0; nameTaken && attempt < 100; ++attempt) {
            name = freeName(folder, files[i], taken);
            taken.insert(name);
            // The copy keeps the picture's own date: the document shows when it was taken.
            if (!folder.saveNew(name, source, source.modified(), error, &nameTaken) && !nameTaken) {
                undo();
                return false;
            }
            // The refused attempt may have read from the source, and the next copy has to start at
            // its first byte.
            if (nameTaken && !source.rewind(reason)) {
                error = reason;
                undo();
                return false;
            }
        }
        if (nameTaken) {
            undo();
            return false;
        }
        copied << name;
        PhotoRecord record;
        matcher.describe(index, record);
        record.file = name;
        record.after = after;
        record.added = QDateTime::currentDateTime();
        added.push_back(record);
        if (progress) {
            // Told after the copy, before the index is written: the last call does not yet mean
            // that the pictures are attached.
            progress(i + 1);
        }
    }
    FileLock lock(actPath);
    PhotoIndex photos;
    if (!lockAndLoad(actPath, lock, photos, error)) {
        undo();
        return false;
    }
    // Appended at the end, which gives ListPhotos the pictures of an entry in the order attached.
    photos.records.insert(photos.records.end(), added.begin(), added.end());
    if (!photos.save(error)) {
        undo();
        return false;
    }
    return true;
}

bool RemovePhoto(const QString& actPath, const QString& file, QString& error)
{
    return removeRecords(
        actPath, [&](const PhotoRecord& r) { return r.file == file; }, error);
}

// An index outside the list has no pictures and counts as success. Records of equal defects keep
// their occurrence here; RelinkAfterDeletion adjusts them once the entry is gone.
bool RemovePhotosOf(const QString& actPath, const EntryList& entries, int index, QString& error)
{
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return true;
    }
    const DefectMatcher matcher(entries);
    return removeRecords(
        actPath, [&](const PhotoRecord& r) { return matcher.find(r) == index; }, error);
}

// `before` must still contain the deleted entry at position `deleted`. With equal defects at 0, 2
// and 3 and position 0 deleted, occurrence 1 becomes 0, 2 becomes 1, and a record still at 0
// becomes -1. Equal defects ahead of the deleted one, and defects of other content, keep their
// numbers.
bool RelinkAfterDeletion(const QString& actPath, const EntryList& before, int deleted,
                         QString& error)
{
    // Without records there is nothing to renumber, so the wait for the lock is spared. The index
    // is read again under the lock before it is changed.
    if (PhotoIndex::load(actPath).records.empty()) {
        return true;
    }
    FileLock lock(actPath);
    PhotoIndex photos;
    if (!lockAndLoad(actPath, lock, photos, error)) {
        return false;
    }
    const DefectMatcher matcher(before);
    bool changed = false;
    for (PhotoRecord& record : photos.records) {
        // Each record is resolved against the unchanged `before` list by its own occurrence alone,
        // so records already rewritten in this loop do not affect the later ones.
        const int at = matcher.find(record);
        if (at == deleted) {
            // Kept without its defect: linked to nothing, listed as unlinked.
            record.occurrence = -1;
            changed = true;
        } else if (at > deleted && sameDefect(before[static_cast<std::size_t>(deleted)], record)) {
            --record.occurrence;
            changed = true;
        }
    }
    // The index is written only when some link moved.
    return !changed || photos.save(error);
}

} // namespace dorvant
