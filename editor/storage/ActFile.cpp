#include "editor/storage/ActFile.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileNames.h"
#include "common/platform/FileReading.h"
#include "common/platform/Registry.h"
#include "common/platform/SystemError.h"
#include "common/text/BinaryIO.h"
#include "common/text/Cp1251.h"
#include "common/text/Plural.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dorvant {

namespace {

constexpr int kHeaderCapacity = 250;
// Place, code, deadline, responsible index, elimination date, station, section: the
// smallest record a file can hold (empty texts may be stored as a bare zero size).
constexpr qint64 kSmallestEntryBytes = 2 + 1 + 8 + 1 + 8 + 2 + 2;

const QString& headerFieldTitle(int i)
{
    static const QString titles[ActHeader::FieldCount] = {
        QStringLiteral("дата проверки"),         QStringLiteral("номер околотка"),
        QStringLiteral("станция/перегон"),       QStringLiteral("ФИО ПД"),
        QStringLiteral("председатель комиссии"), QStringLiteral("должность председателя"),
        QStringLiteral("первый член комиссии"),  QStringLiteral("должность первого члена комиссии"),
        QStringLiteral("второй член комиссии"),  QStringLiteral("должность второго члена комиссии"),
    };
    return titles[i];
}

QString damaged(const QString& fileName, const QString& what)
{
    return QStringLiteral("Файл «%1» повреждён: %2").arg(fileName, what);
}

bool readDate(ByteReader& reader, DayNumber& day, const QString& what)
{
    double stored = 0;
    if (!reader.readDouble(stored, what)) {
        return false;
    }
    return dayFromStored(stored, day);
}

// Reads one record; on failure `problem` says what went wrong (the reader's error or a
// date no calendar has).
bool readEntry(ByteReader& reader, DefectEntry& entry, QString& problem)
{
    static const QString place = QStringLiteral("место");
    static const QString code = QStringLiteral("код неисправности");
    static const QString freeText = QStringLiteral("текст неисправности");
    static const QString deadline = QStringLiteral("срок");
    static const QString responsible = QStringLiteral("ответственный");
    static const QString responsibleText = QStringLiteral("имя ответственного");
    static const QString elimination = QStringLiteral("дата устранения");
    static const QString station = QStringLiteral("станция");
    static const QString section = QStringLiteral("номер околотка");

    QByteArray text;
    auto readerFailed = [&] {
        problem = reader.error();
        return false;
    };
    auto badDate = [&](const QString& what) {
        problem = reader.failed() ? reader.error()
                                  : QStringLiteral("недопустимая дата на байте %1 (%2)")
                                        .arg(reader.offset() - 8)
                                        .arg(what);
        return false;
    };

    if (!reader.readStoredString(text, place)) {
        return readerFailed();
    }
    entry.Place = text;
    if (!reader.readU8(entry.PhraseCode, code)) {
        return readerFailed();
    }
    text.clear();
    if (usesFreeText(entry.PhraseCode) && !reader.readStoredString(text, freeText)) {
        return readerFailed();
    }
    entry.FreeText = text;
    if (!readDate(reader, entry.Deadline, deadline)) {
        return badDate(deadline);
    }
    if (!reader.readU8(entry.ResponsibleIndex, responsible)) {
        return readerFailed();
    }
    text.clear();
    if (usesResponsibleText(entry.ResponsibleIndex) &&
        !reader.readStoredString(text, responsibleText)) {
        return readerFailed();
    }
    entry.ResponsibleText = text;
    if (!readDate(reader, entry.EliminationDate, elimination)) {
        return badDate(elimination);
    }
    if (!reader.readStoredString(text, station)) {
        return readerFailed();
    }
    entry.Station = text;
    if (!reader.readStoredString(text, section)) {
        return readerFailed();
    }
    entry.SectionNo = text;
    return true;
}

} // namespace

void WriteActHead(ByteWriter& writer, const ActHeader& header, qint64 entryCount)
{
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        writer.writeStoredString(cutTo(header.field(i), kHeaderCapacity));
    }
    writer.writeI32(static_cast<qint32>(entryCount - 1));
}

void WriteActRecord(ByteWriter& writer, const DefectEntry& entry)
{
    writer.writeStoredString(entry.Place);
    writer.writeU8(entry.PhraseCode);
    if (usesFreeText(entry.PhraseCode)) {
        writer.writeStoredString(entry.FreeText);
    }
    writer.writeDouble(entry.Deadline);
    writer.writeU8(entry.ResponsibleIndex);
    if (usesResponsibleText(entry.ResponsibleIndex)) {
        writer.writeStoredString(entry.ResponsibleText);
    }
    writer.writeDouble(entry.EliminationDate);
    writer.writeStoredString(entry.Station);
    writer.writeStoredString(entry.SectionNo);
}

QByteArray WriteActBytes(const ActHeader& header, const EntryList& entries)
{
    ByteWriter writer;
    writer.bytes().reserve(
        static_cast<qsizetype>(ActHeader::FieldCount * 16 + 4 + entries.size() * 48));
    WriteActHead(writer, header, static_cast<qint64>(entries.size()));
    for (const DefectEntry& entry : entries) {
        WriteActRecord(writer, entry);
    }
    return writer.bytes();
}

namespace {

// Parses a whole act file: `count` is told the number of entries before any is read (a
// count the bytes cannot hold is refused first), `take` gets each entry in order (the same
// object each time, which it may empty).
template <typename Count, typename Take>
bool parseAct(const QByteArray& bytes, const QString& fileName, ActHeader& header, Count count,
              Take take, QString& error)
{
    ByteReader reader(bytes);
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        if (!reader.readStoredString(header.field(i), headerFieldTitle(i))) {
            error = damaged(fileName, reader.error());
            return false;
        }
    }

    qint32 countField = 0;
    if (!reader.readI32(countField, QStringLiteral("число записей"))) {
        error = damaged(fileName, reader.error());
        return false;
    }
    const auto nothingAfter = [&] {
        if (reader.remaining() == 0) {
            return true;
        }
        error = damaged(fileName, QStringLiteral("после последней записи остались лишние байты: %1")
                                      .arg(reader.remaining()));
        return false;
    };
    if (countField < 0) {
        if (!nothingAfter()) {
            return false;
        }
        count(0);
        return true;
    }
    const qint64 entries = qint64(countField) + 1;
    // Checked before anything is allocated: a wild count must not cost memory.
    if (entries > reader.remaining() / kSmallestEntryBytes) {
        error = damaged(fileName, QStringLiteral("число записей %1 на байте %2 больше, чем "
                                                 "помещается в остаток файла (%3)")
                                      .arg(entries)
                                      .arg(reader.offset() - 4)
                                      .arg(ByteCount(reader.remaining())));
        return false;
    }
    count(entries);
    DefectEntry entry;
    QString problem;
    for (qint64 n = 0; n < entries; ++n) {
        if (!readEntry(reader, entry, problem)) {
            error =
                damaged(fileName,
                        QStringLiteral("запись %1 из %2: %3").arg(n + 1).arg(entries).arg(problem));
            return false;
        }
        take(entry);
    }
    return nothingAfter();
}

} // namespace

bool ReadActBytes(const QByteArray& bytes, const QString& fileName, ActContent& out, QString& error)
{
    ActContent act;
    if (!parseAct(
            bytes, fileName, act.header,
            [&](qint64 count) { act.entries.reserve(static_cast<size_t>(count)); },
            [&](DefectEntry& entry) { act.entries.push_back(std::move(entry)); }, error)) {
        return false;
    }
    out = std::move(act);
    return true;
}

bool VisitActBytes(const QByteArray& bytes, const QString& fileName, ActHeader& header,
                   const std::function<void(const DefectEntry&)>& visit, QString& error)
{
    // Once to check every byte, once to hand the entries over.
    ActHeader read;
    const auto ignore = [](auto&&) {};
    if (!parseAct(bytes, fileName, read, ignore, ignore, error)) {
        return false;
    }
    header = read;
    return parseAct(bytes, fileName, read, ignore, visit, error);
}

bool SaveActFile(const QString& path, const ActHeader& header, const EntryList& entries,
                 QString& error)
{
    return SaveWholeFile(path, WriteActBytes(header, entries), error);
}

namespace {

// Ten header texts of the largest size and the count field.
constexpr qint64 kLargestHeadBytes = ActHeader::FieldCount * (2 + MaxStoredSize) + 4;
// Five texts of the largest size and the fixed fields.
constexpr qint64 kLargestEntryBytes = 5 * (2 + MaxStoredSize) + 1 + 8 + 1 + 8;

// The size an act of `count` entries can have at most, or -1 when `head` is too short to
// tell (a short file is read whole and judged by the parser).
qint64 largestSizeFor(const QByteArray& head)
{
    ByteReader reader(head);
    QByteArray text;
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        if (!reader.readStoredString(text, QString())) {
            return -1;
        }
    }
    qint32 countField = 0;
    if (!reader.readI32(countField, QString())) {
        return -1;
    }
    const qint64 entries = countField < 0 ? 0 : qint64(countField) + 1;
    return reader.offset() + entries * kLargestEntryBytes;
}

bool allZero(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0; });
}

} // namespace

ActLoadResult ReadActFileBytes(const QByteArray& nativePath, const QString& shownPath,
                               QByteArray& bytes, QString& error)
{
    const QString name = QDir::toNativeSeparators(shownPath);
    RegularFileReader file;
    QString reason;
    if (!file.open(nativePath, reason)) {
        error = QStringLiteral("Не удалось открыть файл «%1»: %2").arg(name, reason);
        return ActLoadResult::CannotOpen;
    }
    const auto cannotRead = [&] {
        error = QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(name, reason);
        return ActLoadResult::CannotOpen;
    };
    // Checked before the body is read: a huge or sparse file must not cost its size in
    // memory.
    if (file.size() > LargestActBytes) {
        error = damaged(
            name, QStringLiteral("размер %1 байт больше, чем может быть у акта").arg(file.size()));
        return ActLoadResult::Damaged;
    }
    bytes.clear();
    if (!file.read(std::min(file.size(), kLargestHeadBytes), bytes, reason)) {
        return cannotRead();
    }
    if (const qint64 largest = largestSizeFor(bytes); largest >= 0 && file.size() > largest) {
        error = damaged(name, QStringLiteral("после последней записи остались лишние байты: %1")
                                  .arg(file.size() - largest));
        if (allZero(bytes)) {
            error = damaged(name, QStringLiteral("нулевые байты вместо данных акта"));
        }
        return ActLoadResult::Damaged;
    }
    if (!file.read(file.size() - bytes.size(), bytes, reason)) {
        return cannotRead();
    }
    // What a power loss leaves: the file's size was written, its bytes never were.
    if (!bytes.isEmpty() && allZero(bytes)) {
        error = damaged(name, QStringLiteral("нулевые байты вместо данных акта"));
        return ActLoadResult::Damaged;
    }
    return ActLoadResult::Loaded;
}

ActLoadResult LoadActFile(const QString& path, ActContent& out, QString& error)
{
    return LoadActFile(QFile::encodeName(path), path, out, error);
}

ActLoadResult LoadActFile(const QByteArray& nativePath, const QString& path, ActContent& out,
                          QString& error)
{
    QByteArray bytes;
    if (const ActLoadResult result = ReadActFileBytes(nativePath, path, bytes, error);
        result != ActLoadResult::Loaded) {
        return result;
    }
    return ReadActBytes(bytes, path, out, error) ? ActLoadResult::Loaded : ActLoadResult::Damaged;
}

ActLoadResult VisitActFile(const QString& path, ActHeader& header,
                           const std::function<void(const DefectEntry&)>& visit, QString& error)
{
    QByteArray bytes;
    if (const ActLoadResult result = ReadActFileBytes(QFile::encodeName(path), path, bytes, error);
        result != ActLoadResult::Loaded) {
        return result;
    }
    return VisitActBytes(bytes, path, header, visit, error) ? ActLoadResult::Loaded
                                                            : ActLoadResult::Damaged;
}

namespace {
QString actFileStem(const ActHeader& header)
{
    return safeFileNameComponent(QStringLiteral("ПД-") + fromCp1251(header.SectionNo) +
                                 QLatin1Char(' ') + fromCp1251(header.InspectionDate));
}
} // namespace

QString ActFileName(const ActHeader& header)
{
    return fitFileName(actFileStem(header), QStringLiteral(".cod"));
}

QString FreeActPath(const QString& folder, const ActHeader& header)
{
    const QString stem = actFileStem(header);
    // Worked-out acts keep their names in the archive: a name taken there is not free either.
    const QDir acts(folder);
    const QDir archive(WorkedOutFolder(folder));
    QString name = ActFileName(header);
    for (int copy = 2; acts.exists(name) || archive.exists(name); ++copy) {
        name = fitFileName(stem, QStringLiteral(" (%1).cod").arg(copy));
    }
    return acts.filePath(name);
}

QString WorkedOutFolder(const QString& actsFolder)
{
    return QDir(actsFolder).filePath(QStringLiteral("Отработанные"));
}

QString ActsFolder(const Registry& registry)
{
    QString documents =
        registry.readText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Personal"))
            .value_or(QString());
    if (documents.isEmpty()) {
        documents = QStringLiteral("net");
    }
    if (!documents.endsWith(QLatin1Char('/')) && !documents.endsWith(QDir::separator())) {
        documents += QLatin1Char('/');
    }
    const QString folder = documents + QStringLiteral("Тивранда");
    if (!QDir(folder).exists()) {
        // The whole path: on a fresh account the documents folder may not exist yet. A
        // failure shows up when the act is saved.
        QDir().mkpath(folder);
    }
    return folder;
}

QString ActsFolder()
{
    return ActsFolder(Registry());
}

} // namespace dorvant
