// The photos of the acts in the database, written once for both back ends.
#include "editor/database/ActStore.h"

#include "editor/database/StoreCommon.h"

namespace dorvant {

namespace {

const QString kReadingPhotos = QStringLiteral("чтение снимков");
const QString kWritingPhotos = QStringLiteral("запись снимков");

// "?, ?, ?" for `count` values.
QByteArray placeholders(std::size_t count)
{
    // A count of 0 gives one "?" just as 1 does, so the caller must have at least one value;
    // presentBlobs never asks for an empty batch.
    QByteArray out = "?";
    for (std::size_t i = 1; i < count; ++i) {
        out += ", ?";
    }
    return out;
}

// linkOf reads these columns by their place in the list: a column added, removed or moved here
// must be changed there as well.
const char* const kLinkColumns =
    "kind, position, file, stage, size, modified_ns, digest, taken_day, reason";

// `first` is the place of `kind` in the row, and the rest follow from it: with 0 the digest is
// column 6 and the reason column 8.
PhotoLink linkOf(const SqlRow& row, int first)
{
    PhotoLink link;
    link.kind = int(row.integer(first));
    link.position = int(row.integer(first + 1));
    link.file = row.text(first + 2);
    link.after = row.integer(first + 3) != 0;
    link.size = row.integer(first + 4);
    link.modifiedNs = row.integer(first + 5);
    // NULL becomes an empty digest, the mark of a link without a stored picture; putActPhotos
    // turns it back into NULL.
    link.digest = row.isNull(first + 6) ? QByteArray() : row.bytes(first + 6);
    link.taken = DayNumber(row.integer(first + 7));
    link.reason = row.textOrNull(first + 8);
    return link;
}

} // namespace

// Takes no lock and ignores its argument, so success here does not mean that others are kept out.
bool ActStore::lockPhotos(bool)
{
    return true;
}

bool ActStore::photoFolders(qint64 unitId, std::vector<StoredPhotoFolder>& out)
{
    out.clear();
    return select(
        "SELECT act_id, signature, problems FROM photo_folders WHERE unit_id = ?", {unitId},
        [&](const SqlRow& row) {
            out.push_back({row.integer(0), row.bytes(1), row.text(2)});
            return true;
        },
        kReadingPhotos);
}

// Links without a digest are left out. In KnownPhotoFiles such a link would pass for a file
// already read, and PlanPhotoFolder would copy its empty digest instead of trying the file again.
bool ActStore::photoFiles(qint64 unitId, const std::function<void(const PhotoLink&)>& visit)
{
    const QByteArray sql = QByteArray("SELECT ") + kLinkColumns +
                           " FROM act_photos WHERE unit_id = ? AND digest IS NOT NULL";
    return select(
        sql.constData(), {unitId},
        [&](const SqlRow& row) {
            visit(linkOf(row, 0));
            return true;
        },
        kReadingPhotos);
}

// Tells which of the digests already have a stored picture. The order of `present` is not that of
// `digests`, and a digest that is not stored is simply absent. An empty list sends no query.
bool ActStore::presentBlobs(const std::vector<QByteArray>& digests,
                            std::vector<QByteArray>& present)
{
    present.clear();
    if (!endBulk()) {
        return false;
    }
    // Databases limit the number of bound values in a statement, so the list is asked in batches:
    // 450 digests go as 200, 200 and 50.
    constexpr std::size_t kPerStatement = 200;
    for (std::size_t from = 0; from < digests.size(); from += kPerStatement) {
        const std::size_t count = std::min(kPerStatement, digests.size() - from);
        SqlParams params;
        for (std::size_t i = from; i < from + count; ++i) {
            params.push_back(SqlValue::blob(digests[i]));
        }
        const QByteArray sql =
            "SELECT digest FROM photo_blobs WHERE digest IN (" + placeholders(count) + ")";
        if (!select(
                sql.constData(), params,
                [&](const SqlRow& row) {
                    present.push_back(row.bytes(0));
                    return true;
                },
                kReadingPhotos)) {
            return false;
        }
    }
    return true;
}

// The digest identifies the picture, so one blob serves every link that carries it. If the digest
// is already there, the stored row stays as it was, sizes and thumbnail included, and the call
// succeeds.
bool ActStore::putPhotoBlob(const PhotoBlob& blob)
{
    return endBulk() &&
           exec("INSERT INTO photo_blobs (digest, width, height, picture, thumbnail, "
                "thumbnail_width, thumbnail_height) VALUES (?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT (digest) DO NOTHING",
                {SqlValue::blob(blob.digest), blob.width, blob.height, SqlValue::blob(blob.picture),
                 SqlValue::blob(blob.thumbnail), blob.thumbnailWidth, blob.thumbnailHeight},
                kWritingPhotos);
}

// Replaces all that is stored about the act's folder: the old rows go first, so links of files
// that left the folder do not linger. It begins no transaction of its own, and a failure midway
// returns false after earlier statements have run.
bool ActStore::putActPhotos(qint64 actId, qint64 unitId, const StoredPhotoFolder& folder,
                            const std::vector<PhotoLink>& links)
{
    if (!removeActPhotos(actId) ||
        !exec("INSERT INTO photo_folders (act_id, unit_id, signature, problems) "
              "VALUES (?, ?, ?, ?)",
              {actId, unitId, SqlValue::blob(folder.signature), folder.problems}, kWritingPhotos)) {
        return false;
    }
    // `seq` keeps the order of `links`, which actPhotos sorts by. It starts at 0 for every act, as
    // the act's old rows are already deleted.
    int seq = 0;
    for (const PhotoLink& link : links) {
        if (!exec("INSERT INTO act_photos (act_id, seq, unit_id, kind, position, file, stage, "
                  "size, modified_ns, digest, taken_day, reason) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {actId, seq++, unitId, link.kind, link.position, link.file,
                   qint64(link.after ? 1 : 0), link.size, link.modifiedNs,
                   link.digest.isEmpty() ? SqlValue() : SqlValue::blob(link.digest),
                   qint64(link.taken), SqlValue::textOrNull(link.reason)},
                  kWritingPhotos)) {
            return false;
        }
    }
    return true;
}

// The blobs stay, since links of other acts may use the same digest; removeOrphanBlobs clears
// those that no link uses any more.
bool ActStore::removeActPhotos(qint64 actId)
{
    return endBulk() && exec("DELETE FROM act_photos WHERE act_id = ?", {actId}, kWritingPhotos) &&
           exec("DELETE FROM photo_folders WHERE act_id = ?", {actId}, kWritingPhotos);
}

// A blob is an orphan when no row of act_photos has its digest. Run between putPhotoBlob and the
// putActPhotos that links the picture, it would delete the new blob.
bool ActStore::removeOrphanBlobs(qint64& removed)
{
    removed = 0;
    // Counted first: the statement's own count differs between the back ends' interfaces.
    if (!select(
            "SELECT count(*) FROM photo_blobs b WHERE NOT EXISTS "
            "(SELECT 1 FROM act_photos l WHERE l.digest = b.digest)",
            {},
            [&](const SqlRow& row) {
                removed = row.integer(0);
                return false;
            },
            kWritingPhotos)) {
        return false;
    }
    // With nothing counted the DELETE is not sent. Both statements must keep the same condition,
    // or `removed` would not tell what was deleted.
    return removed == 0 || exec("DELETE FROM photo_blobs WHERE NOT EXISTS "
                                "(SELECT 1 FROM act_photos l WHERE l.digest = photo_blobs.digest)",
                                {}, kWritingPhotos);
}

// `found` tells a missing folder from a failed read: an act with no stored folder gives true,
// `found` false and no links. A folder without pictures gives `found` true, also with no links.
bool ActStore::actPhotos(qint64 actId, StoredPhotoFolder& folder, std::vector<PhotoLink>& links,
                         bool& found)
{
    found = false;
    links.clear();
    folder = {};
    folder.actId = actId;
    if (!select(
            "SELECT signature, problems FROM photo_folders WHERE act_id = ?", {actId},
            [&](const SqlRow& row) {
                found = true;
                folder.signature = row.bytes(0);
                folder.problems = row.text(1);
                return false;
            },
            kReadingPhotos)) {
        return false;
    }
    // Links are written only together with a folder row, so there is nothing more to read.
    if (!found) {
        return true;
    }
    const QByteArray sql =
        QByteArray("SELECT ") + kLinkColumns + " FROM act_photos WHERE act_id = ? ORDER BY seq";
    return select(
        sql.constData(), {actId},
        [&](const SqlRow& row) {
            links.push_back(linkOf(row, 0));
            return true;
        },
        kReadingPhotos);
}

// Loads either the thumbnail or the full picture, never both, so a strip of thumbnails need not
// fetch the large images. The fields of the other one stay at their defaults, and an unknown
// digest gives true with `found` false.
bool ActStore::photoBlob(const QByteArray& digest, bool thumbnail, PhotoBlob& out, bool& found)
{
    found = false;
    out = {};
    out.digest = digest;
    // Both queries return width, height and bytes in this order, which lets one row reader serve
    // them.
    const char* sql = thumbnail ? "SELECT thumbnail_width, thumbnail_height, thumbnail "
                                  "FROM photo_blobs WHERE digest = ?"
                                : "SELECT width, height, picture FROM photo_blobs WHERE digest = ?";
    return select(
        sql, {SqlValue::blob(digest)},
        [&](const SqlRow& row) {
            found = true;
            const int width = int(row.integer(0));
            const int height = int(row.integer(1));
            if (thumbnail) {
                out.thumbnailWidth = width;
                out.thumbnailHeight = height;
                out.thumbnail = row.bytes(2);
            } else {
                out.width = width;
                out.height = height;
                out.picture = row.bytes(2);
            }
            return false;
        },
        kReadingPhotos);
}

// Names the units whose acts show this picture, each name once, even if several acts of a unit
// link it.
bool ActStore::photoUnits(const QByteArray& digest, QStringList& units)
{
    units.clear();
    return select(
        "SELECT DISTINCT u.name FROM act_photos l JOIN units u ON u.id = l.unit_id "
        "WHERE l.digest = ? ORDER BY u.name",
        {SqlValue::blob(digest)},
        [&](const SqlRow& row) {
            units << row.text(0);
            return true;
        },
        kReadingPhotos);
}

// Paths are compared within a unit, so the same path may give an act in several units. The results
// follow the order of `units`, each id paired with its unit's name; units without such an act add
// nothing.
bool ActStore::actsByPath(const QString& path, const std::vector<StoredUnit>& units,
                          std::vector<std::pair<qint64, QString>>& out)
{
    out.clear();
    for (const StoredUnit& unit : units) {
        if (!select(
                "SELECT id FROM acts WHERE unit_id = ? AND path = ?", {unit.id, path},
                [&](const SqlRow& row) {
                    out.emplace_back(row.integer(0), unit.name);
                    return true;
                },
                QStringLiteral("чтение актов"))) {
            return false;
        }
    }
    return true;
}

} // namespace dorvant
