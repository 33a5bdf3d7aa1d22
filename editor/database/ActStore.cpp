#include "editor/database/ActStore.h"

#include "editor/database/StoreCommon.h"

#include <QtEndian>

namespace dorvant {

const char* const kHeaderColumns[ActHeader::FieldCount] = {
    "inspection_date", "section_no",   "station",      "foreman_name", "chairman_name",
    "chairman_post",   "member1_name", "member1_post", "member2_name", "member2_post",
};

const char* const kEntryColumns = "e.place, e.phrase_code, e.free_text, e.deadline, "
                                  "e.responsible_index, e.responsible_text, "
                                  "e.elimination_date, e.station, e.section_no";

std::unique_ptr<ActStore> OpenActStore(const QString& target, StoreMode mode, QString& error)
{
    if (target.startsWith(QLatin1String("postgresql://")) ||
        target.startsWith(QLatin1String("postgres://"))) {
        return OpenPostgresStore(target, mode, error);
    }
    return OpenSqliteStore(target, mode, error);
}

QByteArray ActSortKey(const QString& relativePath)
{
    // Big-endian code units compare byte by byte as QString compares them; at each level a
    // file (marker 1) comes before a folder (marker 2), and a folder's name ends in 0 so that
    // a shorter name comes first.
    QByteArray key;
    const QStringList parts = relativePath.split(QLatin1Char('/'));
    auto unit = [&key](char16_t c) {
        char bytes[2];
        qToBigEndian<quint16>(c, bytes);
        key.append(bytes, 2);
    };
    for (int i = 0; i < parts.size(); ++i) {
        const bool file = i == parts.size() - 1;
        unit(file ? 1 : 2);
        for (const QChar c : parts[i]) {
            unit(c.unicode());
        }
        if (!file) {
            unit(0);
        }
    }
    return key;
}

} // namespace dorvant
