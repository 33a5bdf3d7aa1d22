#pragma once

#include "common/text/Dates.h"
#include "editor/database/Accounts.h"
#include "editor/database/Sql.h"
#include "editor/storage/ActFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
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
    qint64 id = 0;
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
    Serve, // as Read, but its accounts and sessions may be written (the web service)
};

enum class SchemaState; // StoreCommon.h
struct EntryWords;      // Schema.h

// A picture as the database keeps it: prepared as the act document prepares it (JPEG, sizes
// in pixels) with its thumbnail, by the SHA-256 of its file.
struct PhotoBlob
{
    QByteArray digest;
    int width = 0;
    int height = 0;
    QByteArray picture;
    QByteArray thumbnail;
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
};

// One file of an act's photo folder, in the order `photos` lists them.
struct PhotoLink
{
    enum Kind
    {
        Linked = 0,     // a picture of the defect at `position`
        Unlinked = 1,   // a picture of no defect
        Missing = 2,    // named by the index, not in the folder
        Unreadable = 3, // `reason` says why
    };
    int kind = Linked;
    int position = -1; // of the defect in its act, from 0
    QString file;
    bool after = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray digest; // of a Linked picture that was prepared
    DayNumber taken = 0;
    QString reason; // of an Unreadable file, or of a Linked picture that could not be prepared
};

// What the last sync saw of an act's photo folder.
struct StoredPhotoFolder
{
    qint64 actId = 0;
    QByteArray signature;
    QString problems; // lines as `photos` reports them, "\n" between them
};

// One entry found by a search, with its act and unit.
struct FoundEntry
{
    qint64 actId = 0; // the number an act's page uses
    QString unit;
    QString path;
    ActHeader header;
    qint64 position = 0; // in its act, from 0
    DefectEntry entry;
};

// One act read by its number, with its unit.
struct StoredAct
{
    qint64 id = 0;
    QString unit;
    QString path;
    QString error; // null unless the act was stored damaged
    bool archived = false;
    ActContent content;
};

// A unit's numbers as `analyze` and `due` count its own folder, read by aggregates instead of
// the acts themselves: acts read (not damaged), entries not eliminated, overdue, eliminated
// late in the merged list, and due from today up to a day.
struct UnitSummary
{
    qint64 acts = 0;
    qint64 open = 0;
    qint64 overdue = 0;
    qint64 late = 0;
    qint64 dueSoon = 0;
};

// What a search looks for: the normalised words (SearchText.h), the units (none: every
// unit), the acts' inspection days from `from` to `to`, and at most `limit` entries.
struct SearchRequest
{
    QString words;
    std::vector<qint64> unitIds;
    DayNumber from = 0;
    DayNumber to = 0;
    qint64 limit = 0;
};

// A responsible person's address: `name` as the acts show the responsible person, for the
// unit `unit` or (empty) for every unit.
struct Person
{
    QString name;
    QString unit;
    QString email;
};

// What a reminder run knows of one person and one day.
struct ReminderRecord
{
    QString name;
    QString unit;
    DayNumber day = 0;
    QString email;
    QString state;  // "sent", "refused" (the server said no), "failed" (no answer)
    QString answer; // the server's answer, or why nothing was sent
    qint64 at = 0;  // seconds since 1970
};

// An entry not eliminated, with the act it is in, as a reminder lists it.
struct OpenEntry
{
    qint64 actId = 0;
    QString path;             // of the act, relative to its unit's folder
    DayNumber inspection = 0; // the act's inspection day, 0 when not a date
    QByteArray station;       // of the act's header
    qint64 position = 0;      // in its act, from 0
    DefectEntry entry;
};

// The responsible fields of an entry (index, text, section), the rest left empty.
struct ResponsibleUse
{
    QString unit;
    DefectEntry entry;
};

// The acts database. Every read and every statement of the schema is written once here
// (ActStore.cpp, ActReads.cpp, Schema.cpp), with the differences of the two dialects in
// Sql(); a back end adds its connection, transactions, bulk loading and how it reads rows.
// Each call returns false with `error()` set on failure; every statement binds its values.
class ActStore
{
public:
    virtual ~ActStore() = default;

    // The unit of that name; created when `create` and missing, else id 0 when missing.
    bool unit(const QString& name, bool create, qint64& id);
    bool units(std::vector<StoredUnit>& out);
    bool actFiles(qint64 unitId, std::vector<StoredActFile>& out);
    // The changes below go into the database together at commit(), or not at all: a
    // transaction that holds whole acts only.
    virtual bool begin() = 0;
    virtual bool commit() = 0;
    virtual void rollback() = 0;
    // Adds the act with its entries (removing the one it replaces); `id` is its new number.
    virtual bool putAct(qint64 unitId, const ActRecord& act, const EntryList& entries,
                        qint64& id) = 0;
    // The act's file was touched but holds the same bytes.
    virtual bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) = 0;
    virtual bool removeAct(qint64 actId) = 0;
    // After a sync that changed a real share of the acts: the planner's statistics brought
    // up to date, so that queries read in index order instead of sorting.
    virtual bool refreshStatistics() = 0;
    // The acts of a unit in scan order (only those of its own folder unless `wholeTree`),
    // each with its entries.
    bool readActs(qint64 unitId, bool wholeTree, const std::function<void(ReadBackAct&)>& visit);

    // The reads of one list below see one state of the database, whatever a sync beside
    // them does.
    virtual bool beginRead() = 0;
    virtual void endRead() = 0;
    // Within a read: the statements that follow walk the acts in their index's order and
    // fetch each act's rows by index, instead of joining by hash and sorting the result, until
    // called with false. For the planners that cost the walk too high.
    virtual bool walkInIndexOrder(bool) { return true; }
    // The damaged acts of the unit's own folder in scan order, with the reason of each.
    bool damagedActs(qint64 unitId,
                     const std::function<void(const QString& path, const QString& error)>& visit);
    // The first act of the unit's own folder in scan order with an entry not eliminated:
    // its sort key, or `found` false.
    bool firstOpenAct(qint64 unitId, QByteArray& sortKey, bool& found);
    // The entries of the acts of the unit's own folder from `sortKey` on.
    bool entriesFrom(qint64 unitId, const QByteArray& sortKey, qint64& count);
    // The entries of those acts that pass `filter`, in scan order.
    // Each entry with the number of its act.
    bool readFiltered(qint64 unitId, const QByteArray& sortKey, const EntryFilter& filter,
                      const std::function<void(const DefectEntry&, qint64 actId)>& visit);
    // The whole tree of the unit in scan order as the dashboard counts it: each act (its
    // path, why it is damaged, its inspection day), then its entries. Reads no other column.
    bool readDashboard(qint64 unitId,
                       const std::function<void(const QString& path, const QString& error,
                                                DayNumber inspection)>& act,
                       const std::function<void(const DefectEntry&)>& entry);
    // The entries whose search words hold every word asked for, newest act first.
    bool search(const SearchRequest& request, const std::function<void(const FoundEntry&)>& visit);
    // The act of that number (`found` false when there is none).
    bool actById(qint64 id, StoredAct& out, bool& found);

    // The photos of the acts (PhotoReads.cpp).
    bool photoFolders(qint64 unitId, std::vector<StoredPhotoFolder>& out);
    // The unit's stored pictures: a file of the same name, size and time is the same picture.
    bool photoFiles(qint64 unitId, const std::function<void(const PhotoLink&)>& visit);
    // Which of `digests` have their picture stored.
    bool presentBlobs(const std::vector<QByteArray>& digests, std::vector<QByteArray>& present);
    // In a write transaction: a picture kept once (one already there stays).
    bool putPhotoBlob(const PhotoBlob& blob);
    // In a write transaction: the act's photo folder as seen now, replacing what was stored.
    bool putActPhotos(qint64 actId, qint64 unitId, const StoredPhotoFolder& folder,
                      const std::vector<PhotoLink>& links);
    bool removeActPhotos(qint64 actId);
    // Pictures that no act's folder holds any more; `removed` counts them.
    bool removeOrphanBlobs(qint64& removed);
    // Makes the photo writes of this transaction wait for a sweep of another sync (shared),
    // or the sweep wait for them (exclusive); SQLite's write transactions wait anyway.
    virtual bool lockPhotos(bool exclusive);
    // The act's folder as stored (`found` false when the act had none) and its files.
    bool actPhotos(qint64 actId, StoredPhotoFolder& folder, std::vector<PhotoLink>& links,
                   bool& found);
    // The prepared picture or its thumbnail (`found` false when not stored).
    bool photoBlob(const QByteArray& digest, bool thumbnail, PhotoBlob& out, bool& found);
    // The units whose acts hold the picture, by name.
    bool photoUnits(const QByteArray& digest, QStringList& units);
    // The acts of that path (relative to its unit's folder) in the units, with their units.
    bool actsByPath(const QString& path, const std::vector<StoredUnit>& units,
                    std::vector<std::pair<qint64, QString>>& out);

    // The web service's accounts, sessions and failed sign-ins (AccountReads.cpp).
    bool account(const QString& name, Account& out, bool& found);
    bool accountById(qint64 id, Account& out, bool& found);
    bool accounts(std::vector<Account>& out);
    // False `added` when an account of that name is there already.
    bool addAccount(const Account& account, qint64 now, bool& added);
    // Every session of the account ends with its old password.
    bool setPassword(qint64 accountId, const QByteArray& hash);
    bool removeAccount(qint64 accountId);
    bool addSession(const QByteArray& tokenHash, qint64 accountId, const QByteArray& csrfToken,
                    qint64 now, qint64 expiresAt);
    // A session that has not expired at `now`.
    bool session(const QByteArray& tokenHash, qint64 now, StoredSession& out, bool& found);
    bool removeSession(const QByteArray& tokenHash);
    bool failedLogins(const QString& subject, FailedLogins& out);
    // Zero failures remove the subject's record.
    bool putFailedLogins(const QString& subject, const FailedLogins& state);
    bool unitSummary(qint64 unitId, DayNumber today, DayNumber dueLimit, UnitSummary& out);
    // When the unit's last sync went through, seconds since 1970 (0: never).
    bool unitSyncedAt(qint64 unitId, qint64& seconds);
    bool markSynced(qint64 unitId, qint64 seconds);
    // In the transaction that changes the unit's acts: the stamp moves with the data.
    virtual bool countChange(qint64 unitId);
    // A text that changes whenever a sync of one of `units` (of any unit when empty) has gone
    // through or has committed a change to its acts since it was read (the web service keeps
    // answers until it does); a sign-in or anything else written leaves it.
    bool dataStamp(QByteArray& stamp, const QStringList& units = {});

    // The responsible people's addresses (PeopleReads.cpp), by name and unit.
    bool people(std::vector<Person>& out);
    // Adds the person or changes the address; `added` false for a change.
    bool putPerson(const Person& person, bool& added);
    // All of them in one transaction: none when one fails.
    bool putPeople(const std::vector<Person>& people);
    bool removePerson(const QString& name, const QString& unit, bool& removed);
    // Each distinct responsible person of the units' entries (only of entries not eliminated
    // when `openOnly`).
    bool responsibleUses(bool openOnly, const std::function<void(const ResponsibleUse&)>& visit);
    // The entries not eliminated of the unit's own folder with a deadline up to `upTo`, in
    // scan order: those the lists overdue and due may hold.
    bool openEntries(qint64 unitId, DayNumber upTo,
                     const std::function<void(const OpenEntry&)>& visit);
    bool reminders(DayNumber day, std::vector<ReminderRecord>& out);
    // Written at once (not in a transaction of its own caller): a run cut short keeps what
    // it sent.
    bool putReminder(const ReminderRecord& record);

    // The reason of the last failure, never with a password in it.
    QString error() const;

protected:
    virtual Dialect dialect() const = 0;
    // Ends a bulk load in progress before a statement of the photos runs beside it.
    virtual bool endBulk() { return true; }
    // Runs one statement (Sql() text) with its values; each row of its result goes to `rows`
    // when given. False with m_error set to the database's reason.
    virtual bool run(const QByteArray& sql, const SqlParams& params, const RowVisitor* rows) = 0;
    // Starts the transaction that makes or upgrades the schema, under the database's lock.
    virtual bool lockSchema() = 0;
    // The search words of entries stored before the search was (a schema step).
    virtual bool putSearchWords(const std::vector<EntryWords>& words) = 0;
    // Whether the database is ours, empty or foreign; false with the message when foreign
    // or unreadable.
    virtual bool judge(SchemaState& state) = 0;

    // Brings the schema to this program's version as `mode` allows (Schema.cpp). `name`
    // names the database in messages ("база «acts.sqlite»"), `emptyMessage` refuses a read
    // of an empty one.
    bool prepareSchema(StoreMode mode, const QString& name, const QString& emptyMessage);

    // A statement of neutral text in this dialect; false with m_error "what: reason".
    bool exec(const char* sql, const SqlParams& params, const QString& what);
    bool select(const char* sql, const SqlParams& params, const RowVisitor& rows,
                const QString& what);

    QString m_error;

private:
    bool accountUnits(Account& account);
    bool accountWhere(const char* condition, const SqlParams& params, Account& out, bool& found);
    // `work` in one transaction: committed when it gives true, else rolled back.
    bool inTransaction(const std::function<bool()>& work);
    bool setUnitsOf(qint64 accountId, const QStringList& units);
    bool makeSchema(const QString& name);
    bool fillDerived();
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

} // namespace dorvant
