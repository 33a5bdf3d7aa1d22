/*
 * Lists a folder through readdir() and keeps each name twice, as raw bytes to open it by and as
 * text to show. Both public listings run the same loop and differ in the filter they pass to it. A
 * listed sub-folder can be passed back in as the next folder, so its bytes carry down the tree.
 */
#include "common/platform/FolderListing.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace dorvant {

namespace {

QString shownName(const QByteArray& bytes, bool& valid)
{
    // Stateless makes a name that ends in the middle of a character an error instead of leaving
    // the decoder waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    valid = !utf8.hasError();
    if (!valid) {
        QStringDecoder cp1251("windows-1251");
        name = cp1251.decode(bytes);
    }
    return name;
}

enum class Kind
{
    Folder,
    Other
};

Kind kindOf(const QByteArray& path, unsigned char type)
{
    if (type == DT_DIR) {
        return Kind::Folder;
    }
    // readdir() has usually told the type already; only a link or an unknown type costs a stat().
    if (type != DT_LNK && type != DT_UNKNOWN) {
        return Kind::Other;
    }
    struct stat info;
    // A link is followed; a broken or looping one is no folder.
    if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return Kind::Folder;
    }
    return Kind::Other;
}

template <typename Keep> std::vector<ListedFile> list(const ListedFile& folder, Keep keep)
{
    std::vector<ListedFile> out;
    DIR* dir = ::opendir(folder.native.constData());
    if (!dir) {
        return out;
    }
    // Adding the slash only when needed keeps the root folder "/" from giving "//name".
    QByteArray prefix = folder.native;
    if (!prefix.endsWith('/')) {
        prefix += '/';
    }
    QString shownPrefix = folder.path;
    if (!shownPrefix.endsWith(QLatin1Char('/'))) {
        shownPrefix += QLatin1Char('/');
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        ListedFile file;
        file.native = prefix + name;
        bool valid = true;
        const QString shown = shownName(name, valid);
        if (!keep(file.native, shown, entry->d_type)) {
            continue;
        }
        file.path = shownPrefix + shown;
        // One name that is not UTF-8 marks everything below it too, since `path` then contains a
        // reading that does not lead back to the bytes.
        file.nameIsNative = valid && folder.nameIsNative;
        out.push_back(std::move(file));
    }
    ::closedir(dir);
    // readdir() gives no useful order. The prefix is the same for all entries, so comparing paths
    // compares names.
    std::sort(out.begin(), out.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.path < b.path; });
    return out;
}

} // namespace

ListedFile FolderOf(const QString& path)
{
    return {path, QFile::encodeName(path), true};
}

std::vector<ListedFile> ListFolderFiles(const ListedFile& folder, const QString& suffix)
{
    return list(folder, [&](const QByteArray& native, const QString& shown, unsigned char type) {
        // The suffix is tested first, so links with other names are not followed at all.
        return shown.endsWith(suffix, Qt::CaseInsensitive) && kindOf(native, type) != Kind::Folder;
    });
}

std::vector<ListedFile> ListFolderFiles(const QString& folder, const QString& suffix)
{
    return ListFolderFiles(FolderOf(folder), suffix);
}

std::vector<ListedFile> ListSubfolders(const ListedFile& folder)
{
    return list(folder, [](const QByteArray& native, const QString& shown, unsigned char type) {
        if (shown.startsWith(QLatin1Char('.'))) {
            return false;
        }
        // Links to folders are never entered: only a real folder counts.
        if (type == DT_UNKNOWN) {
            // lstat(), not stat(): some file systems leave the type unknown, and a link to a
            // folder must still not count.
            struct stat info;
            return ::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        return type == DT_DIR;
    });
}

} // namespace dorvant
