#pragma once

#include "editor/database/ActStore.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

// The responsible people's addresses: the checks of what a user types or imports, and how a
// person is found by the text the acts show.
namespace dorvant {

// The responsible person as the acts show the entry's (the per-person report's text).
QString PersonNameOf(const DefectEntry& entry);

// Names compare with their spaces and letter case evened out.
QString PersonKey(const QString& name);

// Empty when the address may be written to, else why not (Russian).
QString EmailProblem(const QString& address);
// Empty when the name (and unit) may be stored, else why not.
QString PersonProblem(const Person& person);

// "имя;адрес[;подразделение]" lines (or with commas), UTF-8 or Windows-1251, a header line
// allowed. False with `error` naming the first bad line; `out` is then empty.
bool ParsePeopleCsv(const QByteArray& data, std::vector<Person>& out, QString& error);

// The stored people, each marked when no act of its unit (or of any unit) names it.
struct ListedPerson
{
    Person person;
    bool used = false;
};
bool ListPeople(ActStore& store, std::vector<ListedPerson>& out, QString& error);

// The responsible people of entries not eliminated that no address reaches, by unit and name.
struct MissingPerson
{
    QString unit;
    QString name;
};
bool MissingPeople(ActStore& store, std::vector<MissingPerson>& out, QString& error);

// Finds the person an entry's responsible text names: one of the unit's own, else one of
// every unit.
class PersonIndex
{
public:
    explicit PersonIndex(const std::vector<Person>& people);
    // The index in `people`, or -1.
    int find(const QString& unit, const QString& name) const;

private:
    QHash<QString, int> m_byKey; // unit + '\n' + PersonKey(name)
};

} // namespace dorvant
