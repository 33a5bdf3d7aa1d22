/*
 * Works on one directory through a descriptor held open, so that renaming the folder or putting
 * another in its place does not redirect later calls. open() and openSub() both get the descriptor
 * from openAt(), and one of them must succeed before the other methods are used. Those resolve
 * plain names against m_fd, while m_path serves messages and filePath(). Reading goes through
 * RegularFileReader and writing through AtomicSave, both given the same descriptor.
 */
#include "common/platform/ConfinedFolder.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/SystemError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

// 1048576 bytes, the most saveNew() asks for in one read.
constexpr qint64 kCopyChunk = 1 << 20;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

ConfinedFolder::~ConfinedFolder()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// The descriptor is exchanged only after the new folder has opened, so on failure an object that
// was open keeps its former folder. missing is set only when nothing exists by that name, which
// lets a caller tell this from other failures.
bool ConfinedFolder::openAt(int base, const QByteArray& native, const QString& path, Mode mode,
                            QString& reason, bool* missing)
{
    if (missing) {
        *missing = false;
    }
    // EEXIST is no error, as the folder may be there already. A file or link by that name also
    // gets past this point and is refused by the openat below. Only the last part of the path is
    // created.
    if (mode == Mode::Create && ::mkdirat(base, native.constData(), 0777) != 0 && errno != EEXIST) {
        reason = QStringLiteral("Не удалось создать папку «%1»: %2")
                     .arg(shown(path), SystemErrorText(errno));
        return false;
    }
    const int fd = ::openat(base, native.constData(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Kept because fstatat overwrites errno. That second look only chooses the message; the
        // refusal is already decided.
        const int error = errno;
        struct stat info;
        const bool there = ::fstatat(base, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there && error == ENOENT) {
            if (missing) {
                *missing = true;
            }
            reason = QStringLiteral("Папки «%1» нет").arg(shown(path));
        } else if (there && S_ISLNK(info.st_mode)) {
            reason = QStringLiteral("«%1» — ссылка, а не папка: в неё ничего не пишется и из неё "
                                    "ничего не читается")
                         .arg(shown(path));
        } else if (there && !S_ISDIR(info.st_mode)) {
            reason = QStringLiteral("«%1» — не папка").arg(shown(path));
        } else {
            reason = QStringLiteral("Не удалось открыть папку «%1»: %2")
                         .arg(shown(path), SystemErrorText(error));
        }
        return false;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
    m_path = path;
    return true;
}

bool ConfinedFolder::open(const QString& path, Mode mode, QString& reason, bool* missing)
{
    return openAt(AT_FDCWD, QFile::encodeName(path), path, mode, reason, missing);
}

// The parent's descriptor is needed only during the call; the subfolder then holds its own.
bool ConfinedFolder::openSub(const ConfinedFolder& parent, const QString& name, Mode mode,
                             QString& reason, bool* missing)
{
    return openAt(parent.m_fd, QFile::encodeName(name), parent.filePath(name), mode, reason,
                  missing);
}

QString ConfinedFolder::filePath(const QString& name) const
{
    return m_path + QLatin1Char('/') + name;
}

// Entries that are not plain files stay in the list with problem set. A folder that cannot be read
// gives an empty list, just like an empty one.
std::vector<ConfinedFolder::Entry> ConfinedFolder::list() const
{
    std::vector<Entry> out;
    // Opening "." anew gives a separate read position, so each call lists from the start, and
    // closedir() leaves m_fd open.
    const int handle = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = handle < 0 ? nullptr : ::fdopendir(handle);
    if (!dir) {
        if (handle >= 0) {
            ::close(handle);
        }
        return out;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray native(entry->d_name);
        if (native == "." || native == "..") {
            continue;
        }
        Entry e;
        e.name = QFile::decodeName(native);
        struct stat info;
        // If decoding and encoding do not give back the same bytes, e.name could not be used to
        // open the file.
        if (QFile::encodeName(e.name) != native) {
            e.problem = QStringLiteral("имя файла не в кодировке UTF-8");
        } else if (::fstatat(m_fd, native.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            e.problem = SystemErrorText(errno);
        } else if (S_ISDIR(info.st_mode)) {
            e.folder = true;
            e.problem = QStringLiteral("это папка, а не файл");
        } else if (!S_ISREG(info.st_mode)) {
            // Opening tells what a link leads to, or what the special file is, without
            // blocking on it.
            RegularFileReader reader;
            reader.openInside(m_fd, native, e.problem);
        }
        out.push_back(std::move(e));
    }
    ::closedir(dir);
    // readdir promises no order. QString compares by code units, so "B" comes before "a".
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return out;
}

// A link counts even if its target is gone, and any failure of the query reads as absent.
bool ConfinedFolder::contains(const QString& name) const
{
    struct stat info;
    return ::fstatat(m_fd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool ConfinedFolder::openFile(const QString& name, qint64 limit, RegularFileReader& reader,
                              QString& reason) const
{
    return reader.openInside(m_fd, QFile::encodeName(name), reason) &&
           reader.checkSize(limit, reason);
}

bool ConfinedFolder::readFile(const QString& name, qint64 limit, QByteArray& bytes,
                              QString& reason) const
{
    RegularFileReader reader;
    // Cleared first, so a file that fails to open leaves no earlier content behind.
    bytes.clear();
    return openFile(name, limit, reader, reason) && reader.read(reader.size(), bytes, reason);
}

bool ConfinedFolder::save(const QString& name, const QByteArray& bytes, QString& error) const
{
    AtomicSave file(m_fd, m_path, name);
    return file.open(error) && file.write(bytes, error) && file.commit(error);
}

// Each early return drops the copy through the destructor of AtomicSave, so no partial file gets
// the name.
bool ConfinedFolder::saveNew(const QString& name, RegularFileReader& source,
                             const QDateTime& modified, QString& error, bool* taken) const
{
    if (taken) {
        *taken = false;
    }
    AtomicSave file(m_fd, m_path, name);
    file.setNoReplace(true);
    file.setModified(modified);
    if (!file.open(error)) {
        return false;
    }
    // In pieces: a picture is never held whole.
    QByteArray chunk;
    // Advances by what was really read, so a short read is continued and nothing is skipped. A
    // source of 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB.
    for (qint64 done = 0; done < source.size(); done += chunk.size()) {
        chunk.clear();
        QString reason;
        if (!source.read(std::min(kCopyChunk, source.size() - done), chunk, reason)) {
            error = QStringLiteral("Не удалось прочитать файл: %1").arg(reason);
            return false;
        }
        if (chunk.isEmpty()) {
            break; // shortened meanwhile: what was there is copied
        }
        if (!file.write(chunk, error)) {
            return false;
        }
    }
    if (!file.commit(error)) {
        // commit() returns its reason only as text, so a clash of names is found by looking
        // whether the name exists now.
        if (taken && contains(name)) {
            *taken = true;
        }
        return false;
    }
    return true;
}

bool ConfinedFolder::remove(const QString& name, QString& error) const
{
    // A file already gone counts as removed. Flag 0 does not remove folders; removeFolder() is for
    // those.
    if (::unlinkat(m_fd, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT) {
        return true;
    }
    error = QStringLiteral("Не удалось удалить «%1»: %2")
                .arg(shown(filePath(name)), SystemErrorText(errno));
    return false;
}

bool ConfinedFolder::removeFolder(const QString& name) const
{
    // The system refuses a folder that is not empty, so its contents have to be removed before.
    return ::unlinkat(m_fd, QFile::encodeName(name).constData(), AT_REMOVEDIR) == 0;
}

QDateTime ConfinedFolder::modified(const QString& name) const
{
    struct stat info;
    // On failure the result is an invalid time, which AtomicSave ignores if it is passed on
    // through saveNew(). For a link this is the time of the link itself.
    if (::fstatat(m_fd, QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    // 5 s and 250000000 ns give 5250 ms; anything finer than a millisecond is cut off.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}

} // namespace dorvant
