#pragma once

#include "editor/database/ActStore.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>

namespace dorvant {

// How a sync turns a picture file into what the database keeps. The pictures are made by
// the document code (a library with images), handed in by the program that syncs.
struct PhotoPreparer
{
    // As the act document prepares the picture, with its thumbnail; false with the reason
    // that the document would show in its caption. Called on several threads at once.
    std::function<bool(const QString& path, PhotoBlob& out, QString& problem)> prepare;
    // The day the picture was taken, as the document's caption gives it.
    std::function<QDate(const QString& path)> takenOn;
};

// The pictures stored by a unit's last syncs, by file name, size and time: such a file is
// not read again to know its digest.
class KnownPhotoFiles
{
public:
    void add(const PhotoLink& link);
    const PhotoLink* find(const QString& file, qint64 size, qint64 modifiedNs) const;

private:
    static QString key(const QString& file, qint64 size, qint64 modifiedNs);
    QHash<QString, PhotoLink> m_links;
};

// What a sync does with an act's photo folder.
struct PhotoPlan
{
    enum Step
    {
        None,   // no folder, none stored
        Same,   // the folder is as the last sync saw it
        Remove, // the folder is gone
        Write,  // stored as `folder` and `links`
    };
    Step step = None;
    StoredPhotoFolder folder;
    std::vector<PhotoLink> links;
    QString folderPath;
};

// The photo folder of the act at `actPath` as a signature of its files (names, kinds, sizes
// and times; the index among them); false when the act has no photo folder.
bool PhotoFolderSignature(const QString& actPath, QByteArray& signature);

// The folder's files as `photos` lists them against the act's entries, each picture of a
// defect with its digest (read only for a file not in `known`) and the day it was taken.
void PlanPhotoFolder(const QString& actPath, const EntryList& entries, const QByteArray& signature,
                     const KnownPhotoFiles& known, const PhotoPreparer& preparer, PhotoPlan& plan);

// The SHA-256 of a file of a photo folder, read inside it; empty with the reason.
QByteArray PhotoFileDigest(const QString& folder, const QString& name, QString& reason);

} // namespace dorvant
