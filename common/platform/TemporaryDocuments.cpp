/*
 * Prepares a per-user folder for temporary documents and clears old files out of it. Both
 * functions put the folder through isOwnFolder before using it, since its predictable name lies in
 * a place where others may create things.
 */
#include "common/platform/TemporaryDocuments.h"

#include "common/platform/SystemError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

QString folderPath()
{
    // The user id in the name gives each user a separate folder.
    return QDir::temp().filePath(QStringLiteral("Тивранда-%1").arg(::getuid()));
}

// The folder is ours when it is a real folder (not a link) that this user owns and no one
// else can write: in a temporary folder shared by every user anyone could have made it.
bool isOwnFolder(const QByteArray& path, int& reason)
{
    struct stat st;
    // lstat looks at the link itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(path.constData(), &st) != 0) {
        reason = errno;
        return false;
    }
    // False with reason 0 means that something is there but is not acceptable; the caller's
    // message depends on this.
    reason = 0;
    // 022 covers writing by group and others: mode 0755 passes, 0775 does not.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 022) == 0;
}

} // namespace

QString TemporaryDocumentsFolder(QString& error)
{
    const QString path = folderPath();
    const QByteArray encoded = QFile::encodeName(path);
    int reason = 0;
    // EEXIST means that someone made the path since the check, so it is no error yet; the second
    // check below decides whose it is.
    if (!isOwnFolder(encoded, reason) && reason == ENOENT &&
        ::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        reason = errno;
    }
    if (reason == 0 || reason == ENOENT) {
        if (isOwnFolder(encoded, reason)) {
            return path;
        }
    }
    error = QStringLiteral("Не удалось подготовить папку для документов «%1»: %2")
                .arg(QDir::toNativeSeparators(path),
                     reason != 0 ? SystemErrorText(reason)
                                 : QStringLiteral("она принадлежит другому пользователю или "
                                                  "открыта для записи другим"));
    return QString();
}

int RemoveOldTemporaryDocuments(const QDateTime& now)
{
    const QByteArray encoded = QFile::encodeName(folderPath());
    int reason = 0;
    if (!isOwnFolder(encoded, reason)) {
        return 0;
    }
    const QDateTime limit = now.addDays(-1);
    int removed = 0;
    QDirIterator it(folderPath(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Exactly one day old is not yet old: at noon, a file changed at noon yesterday stays and
        // one from 11:59 goes. Subfolders are not entered, and a file that cannot be removed is
        // not counted.
        if (!info.isSymLink() && info.lastModified() < limit && QFile::remove(info.filePath())) {
            ++removed;
        }
    }
    return removed;
}

} // namespace dorvant
