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

// Reads one record into `entry`, every field of it, reusing its texts' buffers; on failure
// `problem` says what went wrong (the reader's error or a date no calendar has).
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

    QByteArrayView text;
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
    entry.Place.assign(text);
    if (!reader.readU8(entry.PhraseCode, code)) {
        return readerFailed();
    }
    text = {};
    if (usesFreeText(entry.PhraseCode) && !reader.readStoredString(text, freeText)) {
        return readerFailed();
    }
    entry.FreeText.assign(text);
    if (!readDate(reader, entry.Deadline, deadline)) {
        return badDate(deadline);
    }
    if (!reader.readU8(entry.ResponsibleIndex, responsible)) {
        return readerFailed();
    }
    text = {};
    if (usesResponsibleText(entry.ResponsibleIndex) &&
        !reader.readStoredString(text, responsibleText)) {
        return readerFailed();
    }
    entry.ResponsibleText.assign(text);
    if (!readDate(reader, entry.EliminationDate, elimination)) {
        return badDate(elimination);
    }
    if (!reader.readStoredString(text, station)) {
        return readerFailed();
    }
    entry.Station.assign(text);
    if (!reader.readStoredString(text, section)) {
        return readerFailed();
    }
    entry.SectionNo.assign(text);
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
// count the bytes cannot hold is refused first), `slot(n)` gives the object entry n is read
// into (all its fields are set) and `take` gets it once read.
template <typename Count, typename Slot, typename Take>
bool parseAct(QByteArrayView bytes, const QString& fileName, ActHeader& header, Count count,
              Slot slot, Take take, QString& error)
{
    ByteReader reader(bytes);
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        QByteArrayView text;
        if (!reader.readStoredString(text, headerFieldTitle(i))) {
            error = damaged(fileName, reader.error());
            return false;
        }
        assignCut(header.field(i), text, text.size());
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
    QString problem;
    for (qint64 n = 0; n < entries; ++n) {
        DefectEntry& entry = slot(n);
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

// Sets the number of entries, keeping the texts' buffers of those dropped in `spare` for
// the next act that has more.
void resizeKeeping(EntryList& entries, EntryList& spare, std::size_t size)
{
    while (entries.size() > size) {
        spare.push_back(std::move(entries.back()));
        entries.pop_back();
    }
    entries.reserve(size);
    while (entries.size() < size && !spare.empty()) {
        entries.push_back(std::move(spare.back()));
        spare.pop_back();
    }
    entries.resize(size);
}

} // namespace

bool ReadActBytes(const QByteArray& bytes, const QString& fileName, ActContent& out, QString& error)
{
    ActContent act;
    const auto none = [](DefectEntry&) {};
    if (!parseAct(
            bytes, fileName, act.header,
            [&](qint64 count) { act.entries.reserve(static_cast<size_t>(count)); },
            [&](qint64) -> DefectEntry& { return act.entries.emplace_back(); }, none, error)) {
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
    DefectEntry entry;
    const auto ignore = [](auto&&) {};
    const auto slot = [&](qint64) -> DefectEntry& { return entry; };
    if (!parseAct(bytes, fileName, read, ignore, slot, ignore, error)) {
        return false;
    }
    header = read;
    return parseAct(bytes, fileName, read, ignore, slot, visit, error);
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
qint64 largestSizeFor(QByteArrayView head)
{
    ByteReader reader(head);
    QByteArrayView text;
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

// Acts are far smaller: read in one go. A larger file is judged by its head first.
constexpr qint64 kOneReadBytes = qint64(1) << 20;

bool allZero(QByteArrayView bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0; });
}

} // namespace

ActLoadResult ReadActFileBytes(const QByteArray& nativePath, const QString& shownPath,
                               QByteArray& bytes, QString& error)
{
    // Only a message shows the name.
    const auto name = [&] { return QDir::toNativeSeparators(shownPath); };
    RegularFileReader file;
    QString reason;
    if (!file.open(nativePath, reason)) {
        error = QStringLiteral("Не удалось открыть файл «%1»: %2").arg(name(), reason);
        return ActLoadResult::CannotOpen;
    }
    const auto cannotRead = [&] {
        error = QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(name(), reason);
        return ActLoadResult::CannotOpen;
    };
    // Checked before the body is read: a huge or sparse file must not cost its size in
    // memory.
    if (file.size() > LargestActBytes) {
        error = damaged(
            name(),
            QStringLiteral("размер %1 байт больше, чем может быть у акта").arg(file.size()));
        return ActLoadResult::Damaged;
    }
    const qint64 headSize = std::min(file.size(), kLargestHeadBytes);
    bytes.resize(0);
    const bool firstRead =
        file.read(file.size() <= kOneReadBytes ? file.size() : headSize, bytes, reason);
    // A failure past the head is told only after the head is judged, as if read apart.
    if (!firstRead && bytes.size() < headSize) {
        return cannotRead();
    }
    const QByteArrayView head = QByteArrayView(bytes).first(std::min(bytes.size(), headSize));
    if (const qint64 largest = largestSizeFor(head); largest >= 0 && file.size() > largest) {
        error = damaged(name(), QStringLiteral("после последней записи остались лишние байты: %1")
                                    .arg(file.size() - largest));
        if (allZero(head)) {
            error = damaged(name(), QStringLiteral("нулевые байты вместо данных акта"));
        }
        return ActLoadResult::Damaged;
    }
    if (!firstRead || !file.read(file.size() - bytes.size(), bytes, reason)) {
        return cannotRead();
    }
    // What a power loss leaves: the file's size was written, its bytes never were.
    if (!bytes.isEmpty() && allZero(bytes)) {
        error = damaged(name(), QStringLiteral("нулевые байты вместо данных акта"));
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

namespace {
// What an act far larger than usual leaves is not kept for the acts after it: the scan's
// memory peak stays that of its largest act alone.
constexpr std::size_t kKeptEntries = 4096;
} // namespace

ActLoadResult ActFileReader::load(const QByteArray& nativePath, const QString& path, QString& error)
{
    if (m_bytes.capacity() > kOneReadBytes) {
        m_bytes = QByteArray();
    }
    if (m_act.entries.size() + m_spare.size() > kKeptEntries) {
        m_act.entries = EntryList();
        m_spare = EntryList();
    }
    if (const ActLoadResult result = ReadActFileBytes(nativePath, path, m_bytes, error);
        result != ActLoadResult::Loaded) {
        return result;
    }
    const bool read = parseAct(
        m_bytes, path, m_act.header,
        [&](qint64 count) { resizeKeeping(m_act.entries, m_spare, static_cast<size_t>(count)); },
        [&](qint64 n) -> DefectEntry& { return m_act.entries[static_cast<size_t>(n)]; },
        [](DefectEntry&) {}, error);
    return read ? ActLoadResult::Loaded : ActLoadResult::Damaged;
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
    // Only named: looking, listing and charting make nothing on the user's disk.
    return documents + QStringLiteral("Тивранда");
}

bool MakeActsFolder(const QString& folder, QString& error)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder)) {
        return true;
    }
    error = QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder));
    return false;
}

QString ActsFolder()
{
    return ActsFolder(Registry());
}

} // namespace dorvant
