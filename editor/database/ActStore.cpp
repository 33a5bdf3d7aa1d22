#include "editor/database/ActStore.h"

#include "editor/database/Passwords.h"
#include "editor/database/StoreCommon.h"

#include <QRegularExpression>

#include <QtEndian>

namespace dorvant {

const char* const kHeaderColumns[ActHeader::FieldCount] = {
    "inspection_date", "section_no",   "station",      "foreman_name", "chairman_name",
    "chairman_post",   "member1_name", "member1_post", "member2_name", "member2_post",
};

const char* const kEntryColumns = "e.place, e.phrase_code, e.free_text, e.deadline, "
                                  "e.responsible_index, e.responsible_text, "
                                  "e.elimination_date, e.station, e.section_no";

const OwnTable kOwnTables[kOwnTableCount] = {
    {"schema_version", "version"},
    {"units", "name"},
    {"acts", "native_path"},
    {"entries", "act_id"},
};

SchemaState JudgeSchema(const SchemaLook& look, bool othersAreForeign, QString& why)
{
    QStringList found;
    bool whole = true;
    for (int i = 0; i < kOwnTableCount; ++i) {
        if (look.exists[i]) {
            found << QString::fromLatin1(kOwnTables[i].name);
        }
        whole = whole && look.exists[i] && look.hasColumn[i];
    }
    if (whole) {
        return SchemaState::Ours;
    }
    if (found.isEmpty() && (!othersAreForeign || look.otherTables.isEmpty())) {
        return SchemaState::Empty;
    }
    why = (found.isEmpty() ? look.otherTables : found).join(QStringLiteral(", "));
    return SchemaState::Foreign;
}

bool IsPostgresAddress(const QString& target)
{
    // A URI of either scheme, also malformed, or libpq's "key=value" form: never a file name,
    // so that an address with a password is never created as a file or shown as one.
    static const QRegularExpression address(QStringLiteral("^\\s*(postgres(ql)?:|[A-Za-z_]+\\s*=)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return address.match(target).hasMatch();
}

std::unique_ptr<ActStore> OpenActStore(const QString& target, StoreMode mode, QString& error)
{
    std::unique_ptr<ActStore> store = IsPostgresAddress(target)
                                          ? OpenPostgresStore(target, mode, error)
                                          : OpenSqliteStore(target, mode, error);
    if (store) {
        store->m_target = target;
    }
    error = MaskPasswords(error, target);
    return store;
}

QString ActStore::error() const
{
    return MaskPasswords(m_error, m_target);
}

bool ActStore::exec(const char* sql, const SqlParams& params, const QString& what)
{
    if (run(Sql(dialect(), sql), params, nullptr)) {
        return true;
    }
    m_error = QStringLiteral("%1: %2").arg(what, m_error);
    return false;
}

bool ActStore::select(const char* sql, const SqlParams& params, const RowVisitor& rows,
                      const QString& what)
{
    if (run(Sql(dialect(), sql), params, &rows)) {
        return true;
    }
    m_error = QStringLiteral("%1: %2").arg(what, m_error);
    return false;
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
