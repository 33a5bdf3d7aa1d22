/*
 * Builds the new content under a temporary name and gives it the target's name in one step, so a
 * reader of the path meets either the old file or the complete new one. open() clears leftovers
 * and creates the locked temporary file, SaveDevice collects the bytes and remembers the first
 * error, and commit() drains, syncs and renames. The calls go in that order; any failure leads to
 * cancel(), and so does destruction without a commit. File names are resolved against m_folder,
 * which is either the working directory or a folder handle of the caller.
 */
#include "common/platform/AtomicSave.h"

#include "common/platform/SystemError.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace dorvant {

namespace {

constexpr qsizetype kChunk = 64 * 1024;
// Shared by open(), which makes the names, and isLeftoverName(), which recognises them; after a
// change, leftovers with the former length are no longer matched.
constexpr int kRandomLength = 6;
// With a full 200 bytes the temporary name takes 1 + 200 + 9 + 6 = 216 bytes.
constexpr qsizetype kMaxNameBytes = 200; // leaves room below NAME_MAX for the rest

// ".<name>.dorvant-": the start of every temporary file of a save of `fileName`.
QByteArray temporaryPrefix(const QString& fileName)
{
    // Names that agree in their first 200 bytes get the same prefix, so it is the lock that tells
    // a running save from a leftover, not the name.
    QByteArray name = QFile::encodeName(fileName);
    if (name.size() > kMaxNameBytes) {
        qsizetype cut = kMaxNameBytes;
        // Bytes of the form 10xxxxxx continue a character. For "a" followed by 100 two-byte
        // letters (201 bytes) the byte at 200 is such a one, so the cut moves to 199 and the last
        // letter goes entirely.
        while (cut > 0 && (static_cast<uchar>(name[cut]) & 0xC0) == 0x80) {
            --cut; // not inside a UTF-8 character
        }
        name.truncate(cut);
    }
    return '.' + name + ".dorvant-";
}

// Accepts the prefix followed by exactly six ASCII letters or digits, the alphabet open() draws
// from. With the prefix ".a.cod.dorvant-" the ending "x7Kq2B" matches, while "x7Kq2" and "x7Kq2B~"
// fail on length.
bool isLeftoverName(const char* entry, const QByteArray& prefix)
{
    const qsizetype length = qstrlen(entry);
    if (length != prefix.size() + kRandomLength || !QByteArrayView(entry).startsWith(prefix)) {
        return false;
    }
    for (qsizetype i = prefix.size(); i < length; ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// A running save holds a lock on its temporary file until the file is in place, so a file
// nobody holds is what a killed save left behind.
void removeLeftovers(int base, const QByteArray& folder, const QByteArray& prefix)
{
    // An empty folder means that base is the folder itself. Opening "." gives a descriptor of its
    // own, so closedir() does not close the caller's handle.
    const int handle = ::openat(base, folder.isEmpty() ? "." : folder.constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the stream owns the descriptor; if fdopendir fails it still has to be closed by
    // hand.
    DIR* dir = handle < 0 ? nullptr : ::fdopendir(handle);
    if (dir == nullptr) {
        if (handle >= 0) {
            ::close(handle);
        }
        return;
    }
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isLeftoverName(entry->d_name, prefix)) {
            continue;
        }
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        struct stat st;
        // LOCK_NB makes this pass over the file of a running save instead of waiting for it.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(dirFd, entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

QString followLinks(const QString& path)
{
    // As QSaveFile does: a link is kept and the file it points to is replaced.
    QFileInfo info(path);
    // The limit of 40 steps ends a circle of links. A link to a file that does not exist yet
    // yields that missing path, and the save creates the file there.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) {
        info.setFile(info.symLinkTarget());
    }
    return info.filePath();
}

// The access time is left alone. 1500 ms becomes 1 s and 500000000 ns.
bool setModification(int fd, const QDateTime& time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    const timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
    return ::futimens(fd, times) == 0;
}

// On false, errno is that of the failing call and commit() reads it at once, so nothing that may
// change it belongs in between. With noReplace a taken name gives EEXIST.
bool putInPlace(int folder, const QByteArray& temporary, const QByteArray& target, bool noReplace)
{
    if (::renameat2(folder, temporary.constData(), folder, target.constData(),
                    noReplace ? RENAME_NOREPLACE : 0) == 0) {
        return true;
    }
    if (!noReplace || errno != EINVAL) {
        return false;
    }
    // A file system without the flag: a hard link never replaces either.
    if (::linkat(folder, temporary.constData(), folder, target.constData(), 0) != 0) {
        return false;
    }
    ::unlinkat(folder, temporary.constData(), 0);
    return true;
}

} // namespace

// Does not drain: bytes still in m_buffer are lost unless drain() ran before, as it does in
// commit().
SaveDevice::~SaveDevice() = default;

bool SaveDevice::writeOut(const char* data, qint64 len)
{
    // Goes on after a partial write: if 40000 of 65536 bytes were taken, the next round offers the
    // other 25536. An error from an earlier call keeps the loop from starting.
    while (len > 0 && m_errno == 0) {
        const ssize_t written = ::write(handle(), data, static_cast<size_t>(len));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A disk that took nothing and said nothing is as full as one that said so.
            m_errno = written < 0 ? errno : ENOSPC;
            setErrorString(SystemErrorText(m_errno));
            break;
        }
        data += written;
        len -= written;
    }
    return m_errno == 0;
}

bool SaveDevice::drain()
{
    if (!m_buffer.isEmpty() && !failed()) {
        writeOut(m_buffer.constData(), m_buffer.size());
    }
    // Cleared after a failure too, since m_errno is never reset and these bytes could not go out
    // any more.
    m_buffer.clear();
    return !failed();
}

qint64 SaveDevice::writeData(const char* data, qint64 len)
{
    if (failed()) {
        return -1;
    }
    // Waiting bytes go out before newer ones, which keeps the order. With 60000 waiting, a write
    // of 10000 would exceed 65536, so the 60000 are written and the 10000 buffered; a write of
    // 65536 or more skips the buffer.
    if (m_buffer.size() + len > kChunk && !drain()) {
        return -1;
    }
    if (len >= kChunk) {
        return writeOut(data, len) ? len : -1;
    }
    m_buffer.append(data, len);
    return len;
}

bool SaveDevice::seek(qint64 pos)
{
    // The buffered bytes belong at the old position, so they must leave before it moves.
    return drain() && QFile::seek(pos);
}

AtomicSave::AtomicSave(const QString& path) : m_path(path), m_folder(AT_FDCWD) {}

// The handle is neither duplicated nor closed here; the caller keeps it open for as long as this
// object lives.
AtomicSave::AtomicSave(int folderHandle, const QString& folderPath, const QString& name)
    : m_path(folderPath + QLatin1Char('/') + name), m_folder(folderHandle), m_target(name)
{
}

AtomicSave::~AtomicSave()
{
    cancel();
}

QString AtomicSave::failure(const QString& reason) const
{
    return QStringLiteral("Не удалось записать файл «%1»: %2")
        .arg(QDir::toNativeSeparators(m_path), reason);
}

bool AtomicSave::open(QString& error)
{
    cancel();
    const bool inFolder = m_folder != AT_FDCWD;
    // In a folder handle the name is the target itself: a link there is replaced, not followed.
    if (!inFolder) {
        m_target = followLinks(m_path);
    }
    const QFileInfo target(m_target);
    const QByteArray targetName = QFile::encodeName(m_target);
    struct stat existing;
    bool exists = ::fstatat(m_folder, targetName.constData(), &existing,
                            inFolder ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    // A link in a folder handle counts as no file: its mode is not copied, and the rename replaces
    // the link itself.
    if (exists && S_ISLNK(existing.st_mode)) {
        exists = false;
    }
    // Caught now, before the caller writes everything only to have the rename fail.
    if (exists && S_ISDIR(existing.st_mode)) {
        error = failure(SystemErrorText(EISDIR));
        return false;
    }
    // A file its owner made read-only stays so, as with QSaveFile.
    if (exists && ::faccessat(m_folder, targetName.constData(), W_OK,
                              inFolder ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
        error = failure(SystemErrorText(errno));
        return false;
    }
    const QByteArray folder = inFolder ? QByteArray() : QFile::encodeName(target.absolutePath());
    const QByteArray prefix = temporaryPrefix(target.fileName());
    removeLeftovers(m_folder, folder, prefix);

    int fd = -1;
    // Starting from EEXIST lets the loop begin; only a name collision is tried again, and any
    // other error ends it at once.
    int reason = EEXIST;
    for (int attempt = 0; attempt < 100 && fd < 0 && reason == EEXIST; ++attempt) {
        QByteArray name = prefix;
        for (int i = 0; i < kRandomLength; ++i) {
            static const char kLetters[] =
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
            // sizeof counts the closing zero: 63 - 1 = 62, so the index runs from 0 to 61.
            name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
        }
        const QByteArray path = inFolder ? name : folder + '/' + name;
        fd = ::openat(m_folder, path.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        reason = fd < 0 ? errno : 0;
        if (fd >= 0) {
            m_temporary = path;
        }
    }
    if (fd < 0) {
        error = failure(SystemErrorText(reason));
        return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The umask has already reduced 0666 at creation; a replaced file passes on its own mode bits
    // instead.
    if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
    }
    m_file = std::make_unique<SaveDevice>();
    // Once this succeeds m_file owns the descriptor. Unbuffered turns off the buffer of QFile,
    // leaving SaveDevice's as the only one.
    if (!m_file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = failure(SystemErrorText(m_file->errorString()));
        cancel();
        return false;
    }
    return true;
}

// True may only mean that the bytes are buffered; a full disk can still show up in commit(). After
// a failure the save is over and has to be opened again.
bool AtomicSave::write(const QByteArray& bytes, QString& error)
{
    if (!m_file || m_file->write(bytes) != bytes.size()) {
        error = failure(m_file ? SystemErrorText(m_file->systemError())
                               : QStringLiteral("файл не открыт"));
        cancel();
        return false;
    }
    return true;
}

bool AtomicSave::commit(QString& error, bool written)
{
    if (!m_file) {
        error = failure(QStringLiteral("файл не открыт"));
        return false;
    }
    int reason = 0;
    // drain() stands first so that it runs even when written is false; a system error is then
    // reported in preference to the general message. The chain stops at the first failing step, so
    // the rename is reached only after a successful sync.
    if (!m_file->drain() || !written) {
        if (!m_file->failed()) {
            error = failure(QStringLiteral("записаны не все данные"));
            cancel();
            return false;
        }
        reason = m_file->systemError();
    } else if (m_modified.isValid() && !setModification(m_file->handle(), m_modified)) {
        reason = errno;
    } else if (::fdatasync(m_file->handle()) != 0) {
        reason = errno;
    } else if (!putInPlace(m_folder, m_temporary, QFile::encodeName(m_target), m_noReplace)) {
        reason = errno;
    }
    if (reason != 0) {
        error = failure(SystemErrorText(reason));
        cancel();
        return false;
    }
    // The lock is held until the file has its name, so no other save takes it for a
    // leftover in between.
    m_file->close();
    m_file.reset();
    // The temporary name no longer belongs to this save; emptied, it gives cancel() and the
    // destructor nothing to unlink.
    m_temporary.clear();
    // The duplicate can be closed like a newly opened handle without touching the caller's. A
    // failure from here on does not fail the commit, as the file is already in place.
    const int dir = m_folder != AT_FDCWD
                        ? ::dup(m_folder)
                        : ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir); // the new name survives a power cut
        ::close(dir);
    }
    return true;
}

// Each step empties the member it tests, so repeated calls and a call before open() do nothing.
void AtomicSave::cancel()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_folder, m_temporary.constData(), 0);
        m_temporary.clear();
    }
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    AtomicSave file(path);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

} // namespace dorvant
