#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace dorvant {

// One name of a folder as the file system keeps it. Names copied from Windows shares are
// often Windows-1251 bytes that are not valid UTF-8: Qt cannot open those by a QString, so
// the bytes are kept to open the file by, and the name is shown through its Windows-1251
// reading.
struct ListedFile
{
    QString path;             // folder + "/" + the name as shown
    QByteArray native;        // the same path as the bytes the file system knows
    bool nameIsNative = true; // false: the name is not valid UTF-8 and `path` is its reading
};

// Every entry of `folder` whose name ends in `suffix` and that is not a folder (after
// following a link): regular files, and also links, special files and unreadable entries,
// so that a scan can say why it could not read them. Hidden names are included. Sorted in
// code-point order of the shown names. A folder that cannot be read gives nothing.
std::vector<ListedFile> ListFolderFiles(const QString& folder, const QString& suffix);
std::vector<ListedFile> ListFolderFiles(const ListedFile& folder, const QString& suffix);

// The sub-folders of `folder` that a scan enters: real folders, no links, no hidden names,
// in code-point order.
std::vector<ListedFile> ListSubfolders(const ListedFile& folder);

// A folder given by its path, as a starting point of the listings above.
ListedFile FolderOf(const QString& path);

} // namespace dorvant
