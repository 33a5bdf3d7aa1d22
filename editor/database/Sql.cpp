#include "editor/database/Sql.h"

#include <cstring>

namespace dorvant {

namespace {

struct Token
{
    const char* name;
    const char* sqlite;
    const char* postgres;
};

// Every difference of the two dialects in the statements of this program.
const Token kTokens[] = {
    {"{id}", "INTEGER PRIMARY KEY", "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"},
    {"{bigint}", "INTEGER", "BIGINT"},
    {"{smallint}", "INTEGER", "SMALLINT"},
    {"{bytes}", "BLOB", "BYTEA"},
    {"{bool}", "INTEGER", "BOOLEAN"},
    // An entry's search words: in PostgreSQL a column its index reads; SQLite's FTS5 table
    // keeps them stemmed.
    {"{search_column}", "", "search_text TEXT NOT NULL,"},
    // The entries that hold the words of the next value, as (act, pos): the FTS5 table's row
    // of an entry is its act's id and its position (below 2^31) in one number; PostgreSQL
    // reads its index on the entries themselves.
    {"{search_hits}",
     "(SELECT rowid >> 31 AS act, rowid & 2147483647 AS pos FROM entries_search "
     "WHERE entries_search MATCH dorvant_match(?))",
     "(SELECT act_id AS act, position AS pos FROM entries "
     "WHERE to_tsvector('russian', search_text) @@ plainto_tsquery('russian', ?))"},
};

} // namespace

QByteArray Sql(Dialect dialect, const char* text)
{
    QByteArray out;
    out.reserve(qsizetype(std::strlen(text)) + 32);
    int placeholder = 0;
    for (const char* p = text; *p;) {
        if (*p == '{') {
            bool replaced = false;
            for (const Token& token : kTokens) {
                const std::size_t length = std::strlen(token.name);
                if (std::strncmp(p, token.name, length) == 0) {
                    // A token's own text may hold "?": counted as written.
                    const QByteArray inner =
                        dialect == Dialect::Sqlite ? token.sqlite : token.postgres;
                    for (const char c : inner) {
                        if (c == '?' && dialect == Dialect::Postgres) {
                            out += '$' + QByteArray::number(++placeholder);
                        } else {
                            out += c;
                        }
                    }
                    p += length;
                    replaced = true;
                    break;
                }
            }
            if (replaced) {
                continue;
            }
        }
        if (*p == '?' && dialect == Dialect::Postgres) {
            out += '$' + QByteArray::number(++placeholder);
        } else {
            out += *p;
        }
        ++p;
    }
    return out;
}

} // namespace dorvant
