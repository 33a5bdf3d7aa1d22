/*
 * Moves a finished act with its document and photo folder into the archive folder by copying first
 * and deleting last. The sources are read whole under the act's lock, then numbered names are
 * tried until one is free for all the parts. The act and document are saved there, the photo
 * folder follows, and only then are the source act and document removed. A failure therefore
 * leaves the source act in place until its copy is saved and its photos have moved.
 */
#include "editor/analysis/WorkedOutActs.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/ConfinedFolder.h"
#include "common/platform/FileLock.h"
#include "common/platform/FileNames.h"
#include "common/platform/SystemError.h"
#include "editor/storage/ActPhotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

// Passed to each lock separately, so a move that has to try several names can spend more than this
// in total.
constexpr int kLockWaitMs = 10000;

bool readWhole(const QString& path, QByteArray& bytes, QString& error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                    .arg(QDir::toNativeSeparators(path), in.errorString());
        return false;
    }
    bytes = in.readAll();
    // readAll returns whatever it got before a failure, so the error is checked afterwards;
    // otherwise a partial read would be archived as the whole file and the source deleted.
    if (in.error() != QFileDevice::NoError) {
        error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                    .arg(QDir::toNativeSeparators(path), in.errorString());
        return false;
    }
    return true;
}

// Free for `bytes`: nothing there, or the same bytes. No bytes: nothing may be there.
bool freeFor(const QString& target, const std::optional<QByteArray>& bytes)
{
    QFileInfo info(target);
    // exists() follows links and is false for a link whose target is gone, so isSymLink is asked
    // too: a dangling link still occupies the name.
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    // The sizes are compared first, which spares reading a file that cannot match.
    if (!bytes || !info.isFile() || info.size() != bytes->size()) {
        return false;
    }
    QFile file(target);
    // A file that cannot be opened counts as different, so its name is passed over rather than
    // overwritten.
    return file.open(QIODevice::ReadOnly) && file.readAll() == *bytes;
}

enum class Entry
{
    None,
    Folder,
    Link,
    Other
};

// What is at `path` itself, a link not followed.
Entry entryAt(const QString& path)
{
    struct stat info;
    // lstat describes the link itself; stat would describe what it points to, and Entry::Link
    // could never be returned.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return Entry::None;
    }
    return S_ISDIR(info.st_mode)   ? Entry::Folder
           : S_ISLNK(info.st_mode) ? Entry::Link
                                   : Entry::Other;
}

// A photo folder that is a link would carry a link to elsewhere into the archive: the act
// is not moved until it is a real folder.
bool photoFolderMovable(const QString& photos, QString& error)
{
    // Only a link is refused. With no folder at all the act still moves, and movePhotoFolder then
    // has nothing to do.
    if (entryAt(photos) != Entry::Link) {
        return true;
    }
    error = QStringLiteral("Папка снимков «%1» — ссылка, а не папка: акт не перенесён в "
                           "«Отработанные». Замените ссылку папкой со снимками.")
                .arg(QDir::toNativeSeparators(photos));
    return false;
}

// Copies the photo folder file by file (another file system): only regular files read
// inside it, each streamed into a new file of the new folder; the thumbnails are made
// again. Anything else there stops the move before the act is touched.
bool copyPhotoFolder(const QString& source, const QString& target, QStringList& copied,
                     QString& error)
{
    ConfinedFolder from;
    if (!from.open(source, ConfinedFolder::Mode::Existing, error)) {
        return false;
    }
    // Problems are gathered over the whole listing before anything is created, so one message
    // names every file in the way.
    QStringList refused;
    for (const ConfinedFolder::Entry& entry : from.list()) {
        if (entry.name.startsWith(QLatin1Char('.'))) {
            continue; // thumbnails, a killed save's leftovers
        }
        if (!entry.problem.isEmpty()) {
            refused << QStringLiteral("«%1»: %2").arg(entry.name, entry.problem);
        } else {
            copied << entry.name;
        }
    }
    if (!refused.isEmpty()) {
        error = QStringLiteral("В папке снимков «%1» есть файлы, которые не переносятся, "
                               "акт не перенесён:\n%2")
                    .arg(QDir::toNativeSeparators(source), refused.join(u'\n'));
        return false;
    }
    // mkdir fails when the target already exists, so the copies never mix with another act's
    // photos.
    if (::mkdir(QFile::encodeName(target).constData(), 0777) != 0) {
        error = QStringLiteral("Не удалось создать папку «%1»: %2")
                    .arg(QDir::toNativeSeparators(target), SystemErrorText(errno));
        return false;
    }
    ConfinedFolder to;
    if (!to.open(target, ConfinedFolder::Mode::Existing, error)) {
        return false;
    }
    for (const QString& name : copied) {
        RegularFileReader reader;
        QString reason;
        if (!from.openFile(name, MaxPhotoBytes, reader, reason)) {
            error = QStringLiteral("Не удалось прочитать «%1»: %2")
                        .arg(QDir::toNativeSeparators(from.filePath(name)), reason);
            return false;
        }
        if (!to.saveNew(name, reader, reader.modified(), error)) {
            return false;
        }
    }
    return true;
}

// The act's photo folder goes with it: renamed in one step on one file system, else copied
// and removed once every copy is in place.
bool movePhotoFolder(const QString& source, const QString& target, QString& error)
{
    // An act without a photo folder is a success, not an error.
    if (entryAt(source) != Entry::Folder) {
        return true;
    }
    // Any failure of rename leads to the copy, not just a move across file systems; if the copy
    // fails as well, its error is the one reported.
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) ==
        0) {
        return true;
    }
    QStringList copied;
    if (!copyPhotoFolder(source, target, copied, error)) {
        return false;
    }
    ConfinedFolder from;
    QString reason;
    // From here every copy is in place, so failures to clean up the source are not reported:
    // `reason` is dropped and the move still succeeds.
    if (from.open(source, ConfinedFolder::Mode::Existing, reason)) {
        // Only the names copied are removed. A file that appeared after the listing is kept, and
        // rmdir below then leaves the folder standing, since it removes only empty ones.
        for (const QString& name : copied) {
            from.remove(name, reason);
        }
        // The thumbnails were skipped by the copy, so they are cleared separately; left there,
        // they would keep the source folder from being removed.
        ConfinedFolder thumbnails;
        if (thumbnails.openSub(from, PhotoThumbnailFolderName, ConfinedFolder::Mode::Existing,
                               reason)) {
            for (const ConfinedFolder::Entry& entry : thumbnails.list()) {
                thumbnails.remove(entry.name, reason);
            }
            from.removeFolder(PhotoThumbnailFolderName);
        }
    }
    ::rmdir(QFile::encodeName(source).constData()); // stays when something else is left
    return true;
}

bool removeSource(const QString& source, const QString& target, QString& error)
{
    if (QFile::remove(source)) {
        return true;
    }
    error = QStringLiteral("Файл «%1» скопирован в «%2», но удалить его не удалось.")
                .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target));
    return false;
}

} // namespace

QString ActNameOf(const QString& actPath)
{
    const QString prefix = QStringLiteral("ПД-");
    // For example, "acts/ПД-12.cod" gives "12.cod"; without the prefix the result is a null text.
    const qsizetype at = actPath.indexOf(prefix);
    return at < 0 ? QString() : actPath.mid(at + prefix.size());
}

bool MoveWorkedOutAct(const QString& actsFolder, const QString& actFileName, QString& error,
                      QString* archivedName)
{
    const QString folder = WorkedOutFolder(actsFolder);
    if (!QDir().mkpath(folder)) {
        error =
            QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString act = QDir(actsFolder).filePath(actFileName);
    // Taken before the act is read and held until return, so the bytes archived and the file
    // deleted are the same version for everyone who uses this lock.
    FileLock actLock(act);
    if (!actLock.lock(kLockWaitMs, error)) {
        return false;
    }
    QByteArray actBytes;
    if (!readWhole(act, actBytes, error) || !photoFolderMovable(PhotoFolderOf(act), error)) {
        return false;
    }
    // Only the last extension is cut: "ПД-1.2.cod" gives "ПД-1.2", so dots inside the name
    // survive.
    const QString stem = QFileInfo(actFileName).completeBaseName();
    const QString document = QDir(actsFolder).filePath(stem + QStringLiteral(".doc"));
    // Empty optional means no document; an existing document of zero bytes is still a value and
    // gets archived.
    std::optional<QByteArray> documentBytes;
    if (QFileInfo::exists(document)) {
        documentBytes.emplace();
        if (!readWhole(document, *documentBytes, error)) {
            return false;
        }
    }

    const QDir archive(folder);
    // There is no upper limit; the loop ends only by a return. If "A.cod" is taken by different
    // bytes, the second pass tries "A (2).cod" together with "A (2).doc".
    for (int copy = 1;; ++copy) {
        const QString tail = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
        const QString targetAct =
            archive.filePath(fitFileName(stem + tail, QStringLiteral(".cod")));
        const QString targetDocument =
            archive.filePath(fitFileName(stem + tail, QStringLiteral(".doc")));
        // Another dispatcher may archive an act of the same name at this moment.
        FileLock targetLock(targetAct);
        // Locked before the name is tested, so that the answer still holds when the files are
        // written.
        if (!targetLock.lock(kLockWaitMs, error)) {
            return false;
        }
        const QString photos = PhotoFolderOf(act);
        const QString targetPhotos = PhotoFolderOf(targetAct);
        // Act, document and photos must all fit under one name. Without a document of its own, the
        // act also passes over a name whose ".doc" exists, so it is never paired with a stranger's
        // document.
        if (!freeFor(targetAct, actBytes) || !freeFor(targetDocument, documentBytes) ||
            (entryAt(photos) == Entry::Folder && entryAt(targetPhotos) != Entry::None)) {
            continue;
        }
        if (!SaveWholeFile(targetAct, actBytes, error)) {
            return false;
        }
        if (documentBytes && !SaveWholeFile(targetDocument, *documentBytes, error)) {
            return false;
        }
        // Set before the photos move and the sources are deleted, so the caller may receive a name
        // even when the result is false.
        if (archivedName) {
            *archivedName = QFileInfo(targetAct).fileName();
        }
        // The photos go before the source act is removed: if they fail, the act is still in its
        // folder and the move can be repeated.
        if (!movePhotoFolder(photos, targetPhotos, error)) {
            return false;
        }
        if (!removeSource(act, targetAct, error)) {
            return false;
        }
        return !documentBytes || removeSource(document, targetDocument, error);
    }
}

} // namespace dorvant
