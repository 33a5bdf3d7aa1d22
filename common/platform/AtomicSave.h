#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace dorvant {

// Every file the programs write goes through here: the content goes to a temporary file
// beside the target, is flushed and checked, and only then replaces the target. Qt 6.4's
// QSaveFile::commit() does not check the flush of what it still buffers, so on a full disk
// a small file became an empty one and the save reported success. On any failure the
// previous file stays as it was, no temporary file is left, and `error` holds the
// system's reason, naming the file.
class AtomicSave
{
public:
    explicit AtomicSave(const QString& path);

    bool open(QString& error);
    // For writers that stream into a device (the PDF writer); valid after open().
    QIODevice* device() { return &m_file; }
    bool write(const QByteArray& bytes, QString& error);
    // Flushes, checks and puts the file in place.
    bool commit(QString& error);
    // Drops what was written; the target is untouched.
    void cancel();

private:
    QString failure(const QString& reason) const;

    QString m_path;
    QSaveFile m_file;
};

// A whole file in one call.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& error);

} // namespace dorvant
