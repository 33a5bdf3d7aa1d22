#pragma once

#include "common/text/Dates.h"
#include "editor/storage/ActFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace dorvant {

// One act file of a unit as the database keeps it.
struct StoredActFile
{
    qint64 id = 0;
    QByteArray nativePath; // relative to the unit's folder, as the file system knows it
    qint64 size = 0;
    qint64 modifiedNs = 0; // modification time, nanoseconds since 1970
    QByteArray digest;     // SHA-256 of the file's bytes
    QString error;         // null unless the act was stored damaged
};

// An act to store: where it lies and what it held when it was read.
struct ActRecord
{
    QString path;          // relative to the unit's folder, "/" between names, as shown
    QByteArray nativePath; // the same as the file system knows it
    QByteArray sortKey;    // orders acts as the folder scans read them (ActSortKey)
    bool archived = false; // in a sub-folder ("Отработанные")
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray digest;
    QString error; // damaged or unreadable: why; the act then has no entries
    ActHeader header;
    qint64 replaces = 0; // the stored act of the same file, removed first
};

// An act read back, in scan order, with its entries in their file order.
struct ReadBackAct
{
    QString path;
    QString error;
    ActContent content;
};

// Which entries a list reads: those not eliminated with a deadline from `from` to `to`, or
// those eliminated after their deadline. A list's own rule still decides on each entry read.
struct EntryFilter
{
    bool eliminatedLate = false;
    DayNumber from = 0;
    DayNumber to = 0;
};

struct StoredUnit
{
    qint64 id = 0;
    QString name;
};

enum class StoreMode
{
    Write, // creates the database and its tables when missing
    Read,  // the database must exist
};

// The acts database: what differs between SQLite and PostgreSQL sits behind this; every
// statement binds its values. Each call returns false with `error()` set on failure.
class ActStore
{
public:
    virtual ~ActStore() = default;

    // The unit of that name; created when `create` and missing, else id 0 when missing.
    virtual bool unit(const QString& name, bool create, qint64& id) = 0;
    virtual bool units(std::vector<StoredUnit>& out) = 0;
    virtual bool actFiles(qint64 unitId, std::vector<StoredActFile>& out) = 0;
    // The changes below go into the database together at commit(), or not at all: a
    // transaction that holds whole acts only.
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    // Adds the act with its entries (removing the one it replaces).
    virtual bool putAct(qint64 unitId, const ActRecord& act, const EntryList& entries) = 0;
    // The act's file was touched but holds the same bytes.
    virtual bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) = 0;
    virtual bool removeAct(qint64 actId) = 0;
    // After a sync that changed a real share of the acts: the planner's statistics brought
    // up to date, so that queries read in index order instead of sorting.
    virtual bool refreshStatistics() = 0;
    // The acts of a unit in scan order (only those of its own folder unless `wholeTree`),
    // each with its entries.
    virtual bool readActs(qint64 unitId, bool wholeTree,
                          const std::function<void(ReadBackAct&)>& visit) = 0;

    // The reads of one list below see one state of the database, whatever a sync beside
    // them does.
    virtual bool beginRead() = 0;
    virtual void endRead() = 0;
    // The damaged acts of the unit's own folder in scan order, with the reason of each.
    virtual bool
    damagedActs(qint64 unitId,
                const std::function<void(const QString& path, const QString& error)>& visit) = 0;
    // The first act of the unit's own folder in scan order with an entry not eliminated:
    // its sort key, or `found` false.
    virtual bool firstOpenAct(qint64 unitId, QByteArray& sortKey, bool& found) = 0;
    // The entries of the acts of the unit's own folder from `sortKey` on.
    virtual bool entriesFrom(qint64 unitId, const QByteArray& sortKey, qint64& count) = 0;
    // The entries of those acts that pass `filter`, in scan order.
    virtual bool readFiltered(qint64 unitId, const QByteArray& sortKey, const EntryFilter& filter,
                              const std::function<void(const DefectEntry&)>& visit) = 0;

    // The reason of the last failure, never with a password in it.
    QString error() const;

protected:
    QString m_error;

private:
    friend std::unique_ptr<ActStore> OpenActStore(const QString&, StoreMode, QString&);
    QString m_target; // the address it was opened with, whose password no message shows
};

// A SQLite file, or a PostgreSQL server for a "postgresql://" or "postgres://" address or a
// libpq "key=value" one. Null with `error` when it cannot be opened, holds a newer schema than
// this program, or is not ours.
std::unique_ptr<ActStore> OpenActStore(const QString& target, StoreMode mode, QString& error);

bool IsPostgresAddress(const QString& target);

// The key that orders the acts of a unit as the scans list them: in each folder its files
// by name (UTF-16 code units, as QString compares), then its sub-folders by name.
QByteArray ActSortKey(const QString& relativePath);

// The schema version this program writes and reads.
constexpr int ActSchemaVersion = 2;

} // namespace dorvant
