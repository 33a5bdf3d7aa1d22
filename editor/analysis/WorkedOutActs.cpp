#include "editor/analysis/WorkedOutActs.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileLock.h"
#include "common/platform/FileNames.h"
#include "editor/storage/ActPhotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace dorvant {

namespace {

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
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (!bytes || !info.isFile() || info.size() != bytes->size()) {
        return false;
    }
    QFile file(target);
    return file.open(QIODevice::ReadOnly) && file.readAll() == *bytes;
}

// The act's photo folder goes with it: renamed in one step on one file system, else copied
// file by file and removed once every copy is in place.
bool movePhotoFolder(const QString& source, const QString& target, QString& error)
{
    if (!QFileInfo(source).isDir()) {
        return true;
    }
    if (QDir().rename(source, target)) {
        return true;
    }
    if (!QDir().mkpath(target)) {
        error =
            QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(target));
        return false;
    }
    const QDir from(source);
    for (const QString& name : from.entryList(QDir::Files | QDir::Hidden)) {
        QByteArray bytes;
        if (!readWhole(from.filePath(name), bytes, error) ||
            !SaveWholeFile(QDir(target).filePath(name), bytes, error)) {
            return false;
        }
    }
    QDir(source).removeRecursively();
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
    FileLock actLock(act);
    if (!actLock.lock(kLockWaitMs, error)) {
        return false;
    }
    QByteArray actBytes;
    if (!readWhole(act, actBytes, error)) {
        return false;
    }
    const QString stem = QFileInfo(actFileName).completeBaseName();
    const QString document = QDir(actsFolder).filePath(stem + QStringLiteral(".doc"));
    std::optional<QByteArray> documentBytes;
    if (QFileInfo::exists(document)) {
        documentBytes.emplace();
        if (!readWhole(document, *documentBytes, error)) {
            return false;
        }
    }

    const QDir archive(folder);
    for (int copy = 1;; ++copy) {
        const QString tail = copy == 1 ? QString() : QStringLiteral(" (%1)").arg(copy);
        const QString targetAct =
            archive.filePath(fitFileName(stem + tail, QStringLiteral(".cod")));
        const QString targetDocument =
            archive.filePath(fitFileName(stem + tail, QStringLiteral(".doc")));
        // Another dispatcher may archive an act of the same name at this moment.
        FileLock targetLock(targetAct);
        if (!targetLock.lock(kLockWaitMs, error)) {
            return false;
        }
        const QString photos = PhotoFolderOf(act);
        const QString targetPhotos = PhotoFolderOf(targetAct);
        if (!freeFor(targetAct, actBytes) || !freeFor(targetDocument, documentBytes) ||
            (QFileInfo(photos).isDir() && QFileInfo::exists(targetPhotos))) {
            continue;
        }
        if (!SaveWholeFile(targetAct, actBytes, error)) {
            return false;
        }
        if (documentBytes && !SaveWholeFile(targetDocument, *documentBytes, error)) {
            return false;
        }
        if (archivedName) {
            *archivedName = QFileInfo(targetAct).fileName();
        }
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
