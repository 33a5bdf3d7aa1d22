#pragma once

#include "editor/storage/ActHeader.h"
#include "editor/storage/DefectEntry.h"

#include <QString>

#include <functional>

namespace dorvant {

class ByteWriter;
class Registry;

struct ActContent
{
    ActHeader header;
    EntryList entries;
};

// The bytes of an act file: ten header texts (cut to 250 bytes), the count field
// (entries - 1), the entry records.
QByteArray WriteActBytes(const ActHeader& header, const EntryList& entries);

// The same in two parts, for writers that get the entries one at a time: the head (the
// header texts and the count field), and the record of one entry.
void WriteActHead(ByteWriter& writer, const ActHeader& header, qint64 entryCount);
void WriteActRecord(ByteWriter& writer, const DefectEntry& entry);

// Parses an act file. A damaged file is rejected whole: false, and `error` names the file
// and what is wrong; `out` is then untouched. A negative count gives no entries.
bool ReadActBytes(const QByteArray& bytes, const QString& fileName, ActContent& out,
                  QString& error);

// The same without keeping the entries: `visit` gets each in order (one object, reused). The
// whole file is checked first, so a damaged file hands over nothing.
bool VisitActBytes(const QByteArray& bytes, const QString& fileName, ActHeader& header,
                   const std::function<void(const DefectEntry&)>& visit, QString& error);

// Writes atomically (the previous file stays intact on failure); false with the system's
// error text in `error`.
bool SaveActFile(const QString& path, const ActHeader& header, const EntryList& entries,
                 QString& error);

enum class ActLoadResult
{
    Loaded,
    CannotOpen,
    Damaged
};
ActLoadResult LoadActFile(const QString& path, ActContent& out, QString& error);
// The same for a file known by the bytes of its path (a name that is not valid UTF-8);
// `path` names it in messages.
ActLoadResult LoadActFile(const QByteArray& nativePath, const QString& path, ActContent& out,
                          QString& error);
// The bytes of an act file, read only when it is a regular file no larger than an act can
// be. CannotOpen: missing, no permission, a link to nothing, a pipe or device. Damaged: too
// large for its entry count, or all zero bytes. `error` says which.
ActLoadResult ReadActFileBytes(const QByteArray& nativePath, const QString& path, QByteArray& bytes,
                               QString& error);

// Reads acts one after another into the same buffers, for scans over many files: the texts
// of each act are copied into the entries of the act before, so that a folder of acts costs
// few allocations.
class ActFileReader
{
public:
    // As LoadActFile; after Loaded, act() holds the act until the next load (its entries may
    // be moved out). After a failure it holds nothing of use.
    ActLoadResult load(const QByteArray& nativePath, const QString& path, QString& error);
    ActContent& act() { return m_act; }

private:
    QByteArray m_bytes;
    ActContent m_act;
    EntryList m_spare; // entries of a longer act before, kept for their buffers
};

// The largest file the act format can hold: ten texts of 251 bytes, the count field, and
// 2^31 entries of five such texts each.
constexpr qint64 LargestActBytes = 10 * 253 + 4 + (qint64(1) << 31) * (5 * 253 + 18);
// A long act read for showing it: its entries one by one, never all in memory at once.
ActLoadResult VisitActFile(const QString& path, ActHeader& header,
                           const std::function<void(const DefectEntry&)>& visit, QString& error);

// "ПД-" + section + " " + date + ".cod", made safe to stand as a file name.
QString ActFileName(const ActHeader& header);

// Where a new act goes in `folder`: its ActFileName, or "<name> (2).cod", "(3)", ... when
// another act holds that name already, in `folder` or in its worked-out folder. A new act
// never replaces another act.
QString FreeActPath(const QString& folder, const ActHeader& header);

// "<acts folder>/Отработанные": where worked-out acts and their documents go.
QString WorkedOutFolder(const QString& actsFolder);

// The acts folder "<documents>/Тивранда" (or the relative "net/Тивранда" when the
// documents folder value is empty). Not made here: the first save makes it.
QString ActsFolder(const Registry& registry);
QString ActsFolder();

// Makes a folder that a save writes into, with every missing level (a fresh account has no
// documents folder either); false with a message that names it.
bool MakeActsFolder(const QString& folder, QString& error);

} // namespace dorvant
