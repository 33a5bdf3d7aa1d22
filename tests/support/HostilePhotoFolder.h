#pragma once

// A photo folder beside an act holding what a hostile or unlucky user can put there: named
// pipes as a picture and as the index, links to /dev/zero, to a file and a folder outside,
// a link that leads nowhere outside, a zero-padded giant picture (sparse), a picture larger
// than the decoder can hold and a JPEG cut short. Each case starts from a folder with one
// good linked picture and a folder "outside" beside the acts that nothing may read or write.

#include "editor/storage/ActPhotos.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace hostile_photos {

// Which commands must say what is wrong (the others may stay silent: they never read it).
enum Reports : unsigned
{
    Attach = 1,   // attach refuses, nothing is attached
    Listing = 2,  // photos and register tell it
    Decoding = 4, // the document and the window's strip tell it
};

struct Case
{
    const char* what;
    const char* reason; // a part of the reason every reporting command gives
    unsigned reports;
    bool (*make)(const QString& act, const QString& outside);
};

inline QString folderOf(const QString& act)
{
    return dorvant::PhotoFolderOf(act);
}

inline QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// A record for `file` linked to the defect of the folder's first picture.
inline bool addRecord(const QString& act, const QString& file)
{
    dorvant::PhotoIndex index = dorvant::PhotoIndex::load(act);
    if (index.records.empty()) {
        return false;
    }
    dorvant::PhotoRecord record = index.records.front();
    record.file = file;
    index.records.push_back(record);
    QString error;
    return index.save(error);
}

inline bool linkIn(const QString& act, const char* name, const QByteArray& target)
{
    return ::symlink(target.constData(), native(folderOf(act) + u("/") + u(name))) == 0;
}

inline const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"a named pipe as a picture", "именованный канал", Listing | Decoding,
         [](const QString& act, const QString&) {
             return ::mkfifo(native(folderOf(act) + u("/fifo.jpg")), 0644) == 0 &&
                    addRecord(act, u("fifo.jpg"));
         }},
        {"a named pipe as the index", "именованный канал", Attach | Listing | Decoding,
         [](const QString& act, const QString&) {
             const QString index = folderOf(act) + u("/") + dorvant::PhotoIndexName;
             return QFile::remove(index) && ::mkfifo(native(index), 0644) == 0;
         }},
        {"a link to /dev/zero as a picture", "за пределы папки", Listing | Decoding,
         [](const QString& act, const QString&) {
             return linkIn(act, "zero.jpg", "/dev/zero") && addRecord(act, u("zero.jpg"));
         }},
        {"a link to a picture outside", "за пределы папки", Listing | Decoding,
         [](const QString& act, const QString&) {
             return linkIn(act, "outside.jpg", "../../outside/real.jpg") &&
                    addRecord(act, u("outside.jpg"));
         }},
        {"the index a link to a file outside", "за пределы папки", Attach | Listing | Decoding,
         [](const QString& act, const QString&) {
             const QString index = folderOf(act) + u("/") + dorvant::PhotoIndexName;
             return QFile::remove(index) &&
                    ::symlink("../../outside/settings.json", native(index)) == 0;
         }},
        {"a link leading nowhere outside, named as the next picture", "за пределы папки",
         Listing | Decoding,
         [](const QString& act, const QString&) {
             return linkIn(act, "planted.jpg", "../../outside/planted.jpg");
         }},
        {"the photo folder a link to a folder outside", "ссылка, а не папка",
         Attach | Listing | Decoding,
         [](const QString& act, const QString& outside) {
             const QString folder = folderOf(act);
             return QFile::rename(folder, outside + u("/photos")) &&
                    ::symlink(native(outside + u("/photos")), native(folder)) == 0;
         }},
        {"the thumbnails a link to a folder outside", nullptr, 0,
         [](const QString& act, const QString& outside) {
             return QDir().mkpath(outside + u("/thumbs")) &&
                    QDir(folderOf(act) + u("/.миниатюры")).removeRecursively() &&
                    ::symlink(native(outside + u("/thumbs")),
                              native(folderOf(act) + u("/.миниатюры"))) == 0;
         }},
        {"a zero-padded 600 MB picture", "больше 100 МБ", Decoding,
         [](const QString& act, const QString&) {
             QFile big(folderOf(act) + u("/big.jpg"));
             return big.open(QIODevice::WriteOnly) &&
                    big.write(EncodedPicture(40, 30, "jpeg")) > 0 &&
                    big.resize(qint64(600) << 20) && addRecord(act, u("big.jpg"));
         }},
        {"a picture larger than the decoder can hold", "слишком большой", Decoding,
         [](const QString& act, const QString&) {
             return writeAll(folderOf(act) + u("/huge.jpg"), HugeJpeg()) &&
                    addRecord(act, u("huge.jpg"));
         }},
        {"a JPEG cut short", "повреждён", Decoding,
         [](const QString& act, const QString&) {
             return writeAll(folderOf(act) + u("/cut.jpg"), CutJpeg()) &&
                    addRecord(act, u("cut.jpg"));
         }},
    };
    return cases;
}

// The folder nothing may touch: a settings file, a picture, and later what a case puts
// there.
inline bool MakeOutside(const QString& outside)
{
    return QDir().mkpath(outside) && writeAll(outside + u("/settings.json"), "{\"keep\": 1}\n") &&
           WritePicture(outside + u("/real.jpg"), EncodedPicture(50, 50, "jpeg"));
}

// Every entry below `folder` (links not followed) with its kind and content digest.
inline QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray state;
        if (info.isSymLink()) {
            state = "link " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            state = "folder";
        } else {
            QFile file(path);
            state = file.open(QIODevice::ReadOnly)
                        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                        : QByteArray("unreadable");
        }
        out.insert(path, state);
    }
    return out;
}

// Undoes a case: the photo folder (a link to it removed, never followed) and the outside.
inline void Reset(const QString& act, const QString& outside)
{
    const QString folder = folderOf(act);
    if (QFileInfo(folder).isSymLink()) {
        QFile::remove(folder);
    }
    QDir(folder).removeRecursively();
    QDir(outside).removeRecursively();
}

} // namespace hostile_photos
