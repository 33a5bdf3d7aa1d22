#pragma once

#include "editor/storage/DefectEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

#include <vector>

namespace dorvant {

// Photos live beside their act, never in it: "<act name>.фото/" holds copies of the
// pictures and one index, "Фото.json", that links each picture to its defect by what the
// defect is (place, code, text, deadline, station, and which of equal defects), never by
// its number, so sorting, deleting other entries and archiving keep every link.

inline const QString PhotoIndexName = QStringLiteral("Фото.json");
// The sub-folder of small copies that the window's strip shows.
inline const QString PhotoThumbnailFolderName = QStringLiteral(".миниатюры");

// "<folder>/<act stem>.фото" for "<folder>/<act stem>.cod".
QString PhotoFolderOf(const QString& actPath);

struct PhotoRecord
{
    QString file;       // in the photo folder
    bool after = false; // taken after the elimination ("после"), else "до"
    QDateTime added;
    // The defect, by content.
    QByteArray place;
    int phraseCode = 0;
    QByteArray freeText;
    DayNumber deadline = 0;
    QByteArray station;
    int occurrence = 0; // 0: the first defect of this content in the act, 1: the second, ...
};

// Which defect of `entries` a content belongs to: its position, or -1.
class DefectMatcher
{
public:
    explicit DefectMatcher(const EntryList& entries);
    int find(const PhotoRecord& record) const;
    // The content of entry `index`, for a new record.
    void describe(int index, PhotoRecord& record) const;

private:
    const EntryList& m_entries;
};

// The largest file read as a photo, far above what any camera writes: a larger file is
// refused before a byte of it is read.
constexpr qint64 MaxPhotoBytes = qint64(100) << 20;
// The largest index read; a real one of thousands of photos is well below.
constexpr qint64 MaxPhotoIndexBytes = qint64(16) << 20;

// The photo folder is read and written as a confined folder (see ConfinedFolder): regular
// files only, no link followed when writing, none that leads out followed at all. Every
// read-change-write of the index holds the act's lock and reads the index inside it.
struct PhotoIndex
{
    QString folder;
    std::vector<PhotoRecord> records;
    // Set when the index could not be read (damaged by hand): the pictures of the folder
    // are still listed, as unlinked.
    QString problem;

    // The index of the photo folder of `actPath` (empty when there is none).
    static PhotoIndex load(const QString& actPath);
    // Written atomically; the folder is made when missing.
    bool save(QString& error) const;
};

struct PhotoProblem
{
    QString file;
    QString reason;
};

struct PhotoListing
{
    // Per entry of the act, its pictures in the order attached.
    std::vector<std::vector<PhotoRecord>> byEntry;
    // Pictures of the folder no defect of the act owns; pictures the index names that are
    // not in the folder.
    QStringList unlinked;
    QStringList missing;
    QString problem; // the index or the folder could not be read
    // Files of the folder that cannot be read as pictures there (a pipe, a device, a link
    // that leads out or nowhere), with the reason; never opened beyond that.
    std::vector<PhotoProblem> unreadable;

    // Every problem in one text per line, for a status line or standard error.
    QStringList problems(const QString& folder) const;
};
PhotoListing ListPhotos(const QString& actPath, const EntryList& entries);

// Copies `files` (already checked to be pictures) into the act's photo folder and links
// them to entry `index`. Nothing is attached when any copy fails. `progress` is told after
// each file. The copies are made under new names before the act's lock is taken; the index
// is read again and written under the lock, so an attach running beside it loses nothing.
bool AttachPhotos(const QString& actPath, const EntryList& entries, int index,
                  const QStringList& files, bool after, QString& error,
                  const std::function<void(int done)>& progress = {});

// Removes one picture (the file, its record and its thumbnails).
bool RemovePhoto(const QString& actPath, const QString& file, QString& error);

// Removes the pictures of entry `index` (before it is deleted from the list).
bool RemovePhotosOf(const QString& actPath, const EntryList& entries, int index, QString& error);

// After an entry was deleted, equal defects after it move up one occurrence: the links are
// rewritten so that every other picture stays with its defect.
bool RelinkAfterDeletion(const QString& actPath, const EntryList& before, int deleted,
                         QString& error);

} // namespace dorvant
