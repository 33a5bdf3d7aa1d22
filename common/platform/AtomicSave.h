#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <memory>

namespace dorvant {

// The device a save writes into: every byte handed to it reaches the file or the device
// fails and stays failed. A short write of the system is retried; an error is kept with
// its reason, so a writer that does not look at the results of its writes (QPdfWriter, a
// buffered stream) still cannot make a cut file look whole.
class SaveDevice : public QFile
{
public:
    using QFile::QFile;
    ~SaveDevice() override;

    bool failed() const { return m_errno != 0; }
    int systemError() const { return m_errno; }
    // Hands the buffered bytes to the system; false once any write failed.
    bool drain();
    bool seek(qint64 pos) override;

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    bool writeOut(const char* data, qint64 len);

    QByteArray m_buffer;
    int m_errno = 0;
};

// Every file the programs write goes through here: the content goes to a temporary file
// beside the target (".<name>.dorvant-XXXXXX"), is flushed to the disk and checked, and
// only then replaces the target. On any failure the previous file stays as it was, no
// temporary file is left, and `error` holds the reason, naming the file. A save that was
// killed leaves its temporary file; the next save of the same file removes it.
class AtomicSave
{
public:
    explicit AtomicSave(const QString& path);
    // A file of a folder held open as `folderHandle` (`folderPath` names it in messages). No
    // link is followed: a link by the name `name` is replaced by the file, never written
    // through.
    AtomicSave(int folderHandle, const QString& folderPath, const QString& name);
    ~AtomicSave();
    AtomicSave(const AtomicSave&) = delete;
    AtomicSave& operator=(const AtomicSave&) = delete;

    bool open(QString& error);
    // For writers that stream into a device (JSON, the PDF writer); valid after open().
    QIODevice* device() { return m_file.get(); }
    bool write(const QByteArray& bytes, QString& error);
    // Puts the file in place only when the writer says it wrote everything (`written`) and
    // every byte went out and reached the disk.
    bool commit(QString& error, bool written = true);
    // Drops what was written; the target is untouched.
    void cancel();
    // The commit fails (EEXIST) instead of replacing a file that is there by then.
    void setNoReplace(bool noReplace) { m_noReplace = noReplace; }
    // The file gets this modification time (a copy keeps its source's).
    void setModified(const QDateTime& time) { m_modified = time; }

private:
    QString failure(const QString& reason) const;

    QString m_path;   // as given, for messages
    int m_folder;     // AT_FDCWD, or the handle of the folder the names are in
    QString m_target; // symbolic links followed, unless in a folder handle
    bool m_noReplace = false;
    QDateTime m_modified;
    QByteArray m_temporary; // as the system names it (a cut name need not be UTF-8)
    std::unique_ptr<SaveDevice> m_file;
};

// A whole file in one call.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString& error);

} // namespace dorvant
