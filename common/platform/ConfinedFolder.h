#pragma once

#include "common/platform/FileReading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace dorvant {

// A folder the programs keep beside an act (the photo folder, its thumbnails): opened
// without following a link in its own name, and every file in it read and written through
// the folder's handle. No write follows a link; a read follows a link only while it stays
// inside the folder, so nothing there can send a read or a write elsewhere.
class ConfinedFolder
{
public:
    ConfinedFolder() = default;
    ~ConfinedFolder();
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;

    enum class Mode
    {
        Existing,
        Create
    };
    // Opens `path` (its last part must be a real folder, not a link); with Create makes it
    // when missing. False with the reason; `missing` is set when nothing is there.
    bool open(const QString& path, Mode mode, QString& reason, bool* missing = nullptr);
    // A sub-folder `name` of an open folder, by the same rules.
    bool openSub(const ConfinedFolder& parent, const QString& name, Mode mode, QString& reason,
                 bool* missing = nullptr);

    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const;

    struct Entry
    {
        QString name;
        bool folder = false;
        QString problem; // why the entry is not a regular file to read here; empty if it is
    };
    // Every name but "." and "..", hidden ones included, in code-point order.
    std::vector<Entry> list() const;

    // Anything by that name, a broken link included.
    bool contains(const QString& name) const;
    // A regular file of the folder (or a link inside to one) no larger than `limit`.
    bool openFile(const QString& name, qint64 limit, RegularFileReader& reader,
                  QString& reason) const;
    bool readFile(const QString& name, qint64 limit, QByteArray& bytes, QString& reason) const;
    // Replaces `name` atomically; a link of that name is replaced, never written through.
    bool save(const QString& name, const QByteArray& bytes, QString& error) const;
    // Streams `source` into the new file `name`; `taken` is set when the name was taken
    // meanwhile (nothing is replaced). The copy gets `modified` as its time when valid.
    bool saveNew(const QString& name, RegularFileReader& source, const QDateTime& modified,
                 QString& error, bool* taken = nullptr) const;
    // Removes the entry itself (a link, never its target); a name not there is no error.
    bool remove(const QString& name, QString& error) const;
    bool removeFolder(const QString& name) const; // an empty sub-folder
    // The modification time of the entry itself, invalid when absent.
    QDateTime modified(const QString& name) const;

private:
    bool openAt(int base, const QByteArray& native, const QString& shown, Mode mode,
                QString& reason, bool* missing);

    int m_fd = -1;
    QString m_path;
};

} // namespace dorvant
