#include "editor/storage/ActPhotos.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileNames.h"
#include "common/text/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace dorvant {

namespace {

bool sameDefect(const DefectEntry& e, const PhotoRecord& r)
{
    return e.Place.text() == r.place && e.PhraseCode == r.phraseCode &&
           (usesFreeText(e.PhraseCode) ? e.FreeText.text() : QByteArray()) == r.freeText &&
           e.Deadline == r.deadline && e.Station.text() == r.station;
}

QJsonObject toJson(const PhotoRecord& r)
{
    return QJsonObject{
        {QStringLiteral("File"), r.file},
        {QStringLiteral("Stage"), r.after ? QStringLiteral("после") : QStringLiteral("до")},
        {QStringLiteral("Added"), r.added.toString(Qt::ISODate)},
        {QStringLiteral("Place"), fromCp1251(r.place)},
        {QStringLiteral("PhraseCode"), r.phraseCode},
        {QStringLiteral("FreeText"), fromCp1251(r.freeText)},
        {QStringLiteral("Deadline"), r.deadline},
        {QStringLiteral("Station"), fromCp1251(r.station)},
        {QStringLiteral("Occurrence"), r.occurrence},
    };
}

bool fromJson(const QJsonObject& o, PhotoRecord& r)
{
    if (!o.value(QStringLiteral("File")).isString()) {
        return false;
    }
    r.file = o.value(QStringLiteral("File")).toString();
    // A name that leaves the folder is no picture of it.
    if (r.file.isEmpty() || r.file.contains(QLatin1Char('/')) ||
        r.file.startsWith(QLatin1Char('.'))) {
        return false;
    }
    r.after = o.value(QStringLiteral("Stage")).toString() == QStringLiteral("после");
    r.added = QDateTime::fromString(o.value(QStringLiteral("Added")).toString(), Qt::ISODate);
    r.place = toCp1251(o.value(QStringLiteral("Place")).toString());
    r.phraseCode = o.value(QStringLiteral("PhraseCode")).toInt();
    r.freeText = toCp1251(o.value(QStringLiteral("FreeText")).toString());
    r.deadline = o.value(QStringLiteral("Deadline")).toInt();
    r.station = toCp1251(o.value(QStringLiteral("Station")).toString());
    r.occurrence = o.value(QStringLiteral("Occurrence")).toInt();
    return true;
}

// A name in the folder for a copy of `source`: its own name, or "<stem> (2).<ext>", ...
QString freeName(const QDir& folder, const QString& source, const QSet<QString>& taken)
{
    const QFileInfo info(source);
    const QString stem = safeFileNameComponent(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString name = fitFileName(stem, suffix);
    for (int copy = 2; taken.contains(name) || folder.exists(name) || name == PhotoIndexName;
         ++copy) {
        name = fitFileName(stem, QStringLiteral(" (%1)").arg(copy) + suffix);
    }
    return name;
}

} // namespace

QString PhotoFolderOf(const QString& actPath)
{
    const QFileInfo info(actPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".фото"));
}

DefectMatcher::DefectMatcher(const EntryList& entries) : m_entries(entries) {}

int DefectMatcher::find(const PhotoRecord& record) const
{
    int seen = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (sameDefect(m_entries[i], record) && seen++ == record.occurrence) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DefectMatcher::describe(int index, PhotoRecord& record) const
{
    const DefectEntry& e = m_entries[static_cast<std::size_t>(index)];
    record.place = e.Place.text();
    record.phraseCode = e.PhraseCode;
    record.freeText = usesFreeText(e.PhraseCode) ? e.FreeText.text() : QByteArray();
    record.deadline = e.Deadline;
    record.station = e.Station.text();
    record.occurrence = 0;
    for (int i = 0; i < index; ++i) {
        if (sameDefect(m_entries[static_cast<std::size_t>(i)], record)) {
            ++record.occurrence;
        }
    }
}

PhotoIndex PhotoIndex::load(const QString& actPath)
{
    PhotoIndex index;
    index.folder = PhotoFolderOf(actPath);
    QFile file(QDir(index.folder).filePath(PhotoIndexName));
    if (!file.exists()) {
        return index;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        index.problem = QStringLiteral("Не удалось прочитать список фотографий «%1»: %2")
                            .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return index;
    }
    QJsonParseError parse;
    const QJsonDocument json = QJsonDocument::fromJson(file.read(16 << 20), &parse);
    const QJsonArray photos = json.object().value(QStringLiteral("Photos")).toArray();
    if (parse.error != QJsonParseError::NoError || !json.isObject()) {
        index.problem = QStringLiteral("Список фотографий «%1» повреждён: %2")
                            .arg(QDir::toNativeSeparators(file.fileName()), parse.errorString());
        return index;
    }
    for (const QJsonValue& value : photos) {
        PhotoRecord record;
        if (fromJson(value.toObject(), record)) {
            index.records.push_back(record);
        }
    }
    return index;
}

bool PhotoIndex::save(QString& error) const
{
    if (!QDir().mkpath(folder)) {
        error =
            QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QJsonArray photos;
    for (const PhotoRecord& record : records) {
        photos.append(toJson(record));
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("Photos"), photos}})
                                 .toJson(QJsonDocument::Indented);
    return SaveWholeFile(QDir(folder).filePath(PhotoIndexName), bytes, error);
}

PhotoListing ListPhotos(const QString& actPath, const EntryList& entries)
{
    PhotoListing listing;
    listing.byEntry.resize(entries.size());
    const PhotoIndex index = PhotoIndex::load(actPath);
    listing.problem = index.problem;
    const QDir folder(index.folder);
    const DefectMatcher matcher(entries);
    QSet<QString> owned;
    for (const PhotoRecord& record : index.records) {
        if (!folder.exists(record.file)) {
            listing.missing << record.file;
            continue;
        }
        const int at = matcher.find(record);
        if (at < 0) {
            continue;
        }
        owned.insert(record.file);
        listing.byEntry[static_cast<std::size_t>(at)].push_back(record);
    }
    const QStringList files = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (file != PhotoIndexName && !owned.contains(file)) {
            listing.unlinked << file;
        }
    }
    return listing;
}

bool AttachPhotos(const QString& actPath, const EntryList& entries, int index,
                  const QStringList& files, bool after, QString& error,
                  const std::function<void(int done)>& progress)
{
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        error = QStringLiteral("Нет неисправности с номером %1.").arg(index + 1);
        return false;
    }
    PhotoIndex photos = PhotoIndex::load(actPath);
    if (!photos.problem.isEmpty()) {
        error = photos.problem + QStringLiteral("\nИсправьте или удалите его, затем повторите.");
        return false;
    }
    if (!QDir().mkpath(photos.folder)) {
        error = QStringLiteral("Не удалось создать папку «%1».")
                    .arg(QDir::toNativeSeparators(photos.folder));
        return false;
    }
    const QDir folder(photos.folder);
    const DefectMatcher matcher(entries);
    QSet<QString> taken;
    QStringList copied;
    const auto undo = [&] {
        for (const QString& name : copied) {
            QFile::remove(folder.filePath(name));
        }
    };
    std::vector<PhotoRecord> added;
    for (int i = 0; i < files.size(); ++i) {
        const QString name = freeName(folder, files[i], taken);
        QFile source(files[i]);
        // Copied, never moved: the user's own picture stays where it was.
        if (!source.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Не удалось прочитать «%1»: %2")
                        .arg(QDir::toNativeSeparators(files[i]), source.errorString());
            undo();
            return false;
        }
        if (!SaveWholeFile(folder.filePath(name), source.readAll(), error)) {
            undo();
            return false;
        }
        // The copy keeps the picture's own date: the document shows when it was taken.
        QFile copy(folder.filePath(name));
        if (copy.open(QIODevice::ReadWrite)) {
            copy.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
        }
        taken.insert(name);
        copied << name;
        PhotoRecord record;
        matcher.describe(index, record);
        record.file = name;
        record.after = after;
        record.added = QDateTime::currentDateTime();
        added.push_back(record);
        if (progress) {
            progress(i + 1);
        }
    }
    photos.records.insert(photos.records.end(), added.begin(), added.end());
    if (!photos.save(error)) {
        undo();
        return false;
    }
    return true;
}

bool RemovePhoto(const QString& actPath, const QString& file, QString& error)
{
    PhotoIndex photos = PhotoIndex::load(actPath);
    if (!photos.problem.isEmpty()) {
        error = photos.problem;
        return false;
    }
    std::erase_if(photos.records, [&](const PhotoRecord& r) { return r.file == file; });
    if (!photos.save(error)) {
        return false;
    }
    const QString path = QDir(photos.folder).filePath(file);
    if (QFile::exists(path) && !QFile::remove(path)) {
        error = QStringLiteral("Не удалось удалить «%1».").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

bool RemovePhotosOf(const QString& actPath, const EntryList& entries, int index, QString& error)
{
    const PhotoListing listing = ListPhotos(actPath, entries);
    if (index < 0 || index >= static_cast<int>(listing.byEntry.size())) {
        return true;
    }
    for (const PhotoRecord& record : listing.byEntry[static_cast<std::size_t>(index)]) {
        if (!RemovePhoto(actPath, record.file, error)) {
            return false;
        }
    }
    return true;
}

bool RelinkAfterDeletion(const QString& actPath, const EntryList& before, int deleted,
                         QString& error)
{
    PhotoIndex photos = PhotoIndex::load(actPath);
    if (!photos.problem.isEmpty() || photos.records.empty()) {
        return true;
    }
    const DefectMatcher matcher(before);
    bool changed = false;
    for (PhotoRecord& record : photos.records) {
        const int at = matcher.find(record);
        if (at == deleted) {
            // Kept without its defect: linked to nothing, listed as unlinked.
            record.occurrence = -1;
            changed = true;
        } else if (at > deleted && sameDefect(before[static_cast<std::size_t>(deleted)], record)) {
            --record.occurrence;
            changed = true;
        }
    }
    return !changed || photos.save(error);
}

} // namespace dorvant
