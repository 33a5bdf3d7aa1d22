// The photo index (Фото.json in an act's photo folder), as attach, photos, document and the
// window read it: any bytes give records that name pictures inside the folder, or a
// problem that names the index and no record; the listing shows every picture of the
// folder once, linked to a defect or unlinked, and names only records as missing.
#include "tests/fuzz/FuzzSupport.h"

#include "common/text/Cp1251.h"
#include "editor/storage/ActPhotos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace dorvant;

DefectEntry defect(const char* place, int code, const char* freeText = "")
{
    DefectEntry e;
    e.Place = cp(place);
    e.PhraseCode = static_cast<quint8>(code);
    e.FreeText = cp(freeText);
    e.Deadline = 45000;
    e.ResponsibleIndex = 1;
    e.Station = cp("Луга");
    e.SectionNo = "3";
    return e;
}

// A small act with its photo folder: two equal defects (which of them a picture belongs to
// matters), one with a free text; three pictures and a folder that is no picture. The
// seeds' records name these.
struct PhotoAct
{
    PhotoAct()
    {
        entries = {defect("Стр.1", 5), defect("Стр.2", 5), defect("Стр.2", 5),
                   defect("Путь 1", 0, "Свой текст")};
        act = dir.filePath(QStringLiteral("ПД-3 15.12.2026.cod"));
        ActHeader header;
        header.InspectionDate = "15.12.2026";
        header.SectionNo = "3";
        header.Station = cp("Луга");
        QString error;
        DORVANT_FUZZ_REQUIRE(dir.isValid() && SaveActFile(act, header, entries, error));
        folder = PhotoFolderOf(act);
        DORVANT_FUZZ_REQUIRE(QDir().mkpath(QDir(folder).filePath(QStringLiteral("папка"))));
        for (const char* name : {"a.jpg", "b.png", "снимок.jpg"}) {
            QFile picture(QDir(folder).filePath(QString::fromUtf8(name)));
            DORVANT_FUZZ_REQUIRE(picture.open(QIODevice::WriteOnly) && picture.write("x") == 1);
            pictures << QString::fromUtf8(name);
        }
    }

    QTemporaryDir dir;
    QString act;
    EntryList entries;
    QString folder;
    QStringList pictures;
};

const PhotoAct& photoAct()
{
    static const auto act = std::make_unique<PhotoAct>();
    return *act;
}

// A name that stands for a file directly in `folder`.
bool inFolder(const QString& folder, const QString& file)
{
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + file);
    return !file.isEmpty() && QFileInfo(path).path() == QDir::cleanPath(folder) &&
           QFileInfo(path).fileName() == file;
}

} // namespace

DORVANT_FUZZ_TARGET(FuzzPhotoIndex)
{
    if (size > fuzz::kMaxInput) {
        return 0;
    }
    const PhotoAct& act = photoAct();
    {
        QFile index(QDir(act.folder).filePath(PhotoIndexName));
        DORVANT_FUZZ_REQUIRE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        DORVANT_FUZZ_REQUIRE(index.write(reinterpret_cast<const char*>(data),
                                         static_cast<qint64>(size)) == qint64(size));
    }

    const PhotoIndex index = PhotoIndex::load(act.act);
    if (!index.problem.isEmpty()) {
        // Never half an index, and the message names it.
        DORVANT_FUZZ_REQUIRE(index.records.empty());
        DORVANT_FUZZ_REQUIRE(index.problem.contains(PhotoIndexName));
    }
    QSet<QString> recorded;
    for (const PhotoRecord& record : index.records) {
        DORVANT_FUZZ_REQUIRE(inFolder(act.folder, record.file));
        DORVANT_FUZZ_REQUIRE(record.file != PhotoIndexName);
        recorded.insert(record.file);
    }

    const PhotoListing listing = ListPhotos(act.act, act.entries);
    DORVANT_FUZZ_REQUIRE(listing.problem.isEmpty() == index.problem.isEmpty());
    DORVANT_FUZZ_REQUIRE(listing.byEntry.size() == act.entries.size());
    QSet<QString> linked;
    std::size_t shown = 0;
    for (const std::vector<PhotoRecord>& pictures : listing.byEntry) {
        for (const PhotoRecord& record : pictures) {
            DORVANT_FUZZ_REQUIRE(recorded.contains(record.file));
            DORVANT_FUZZ_REQUIRE(act.pictures.contains(record.file));
            linked.insert(record.file);
            ++shown;
        }
    }
    for (const QString& file : listing.missing) {
        DORVANT_FUZZ_REQUIRE(recorded.contains(file));
        DORVANT_FUZZ_REQUIRE(!act.pictures.contains(file));
    }
    DORVANT_FUZZ_REQUIRE(shown + std::size_t(listing.missing.size()) <= index.records.size());
    // Every picture of the folder is shown, linked or not; nothing else is.
    for (const QString& file : listing.unlinked) {
        DORVANT_FUZZ_REQUIRE(act.pictures.contains(file));
        DORVANT_FUZZ_REQUIRE(!linked.contains(file));
    }
    for (const QString& picture : act.pictures) {
        DORVANT_FUZZ_REQUIRE(linked.contains(picture) != listing.unlinked.contains(picture));
    }
    return 0;
}
