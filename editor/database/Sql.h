#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The SQL both back ends share: statements are written once with "?" for their values and a
// few tokens where the two dialects differ; Sql() turns them into one dialect's text.
namespace dorvant {

enum class Dialect
{
    Sqlite,
    Postgres,
};

// Tokens, each with its SQLite and its PostgreSQL text:
//   {id}        an integer key the database numbers itself
//   {bigint}, {smallint}, {bytes} (BLOB/BYTEA), {bool}
//   {search_column} an entry's search words, a column in PostgreSQL only
//   {search_hits} the (act, pos) of each entry that holds the search words of the next value
//               (SearchText.h)
// and "?" for each value: "$1", "$2", ... in PostgreSQL.
QByteArray Sql(Dialect dialect, const char* text);

// One value bound to a statement.
struct SqlValue
{
    enum Kind
    {
        Null,
        Integer,
        Bytes, // BLOB/BYTEA
        Text,  // UTF-8
    };
    Kind kind = Null;
    qint64 integer = 0;
    QByteArray bytes; // of Bytes, and Text as UTF-8

    SqlValue() = default;
    SqlValue(qint64 value) : kind(Integer), integer(value) {}
    SqlValue(int value) : kind(Integer), integer(value) {}
    SqlValue(const QString& text) : kind(Text), bytes(text.toUtf8()) {}
    static SqlValue blob(const QByteArray& value)
    {
        SqlValue v;
        v.kind = Bytes;
        v.bytes = value;
        return v;
    }
    static SqlValue textOrNull(const QString& text)
    {
        return text.isNull() ? SqlValue() : SqlValue(text);
    }
};
using SqlParams = std::vector<SqlValue>;

// A row of a result, columns counted from 0.
class SqlRow
{
public:
    virtual ~SqlRow() = default;
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QByteArray bytes(int column) const = 0;
    // The bytes without a copy where the back end holds them as they are, valid until the
    // next row; else decoded into `scratch`.
    virtual QByteArrayView view(int column, QByteArray& scratch) const
    {
        scratch = bytes(column);
        return scratch;
    }
    virtual QString text(int column) const = 0;
    QString textOrNull(int column) const { return isNull(column) ? QString() : text(column); }
};

// Called per row; false stops the reading (not a failure).
using RowVisitor = std::function<bool(const SqlRow&)>;

} // namespace dorvant
