/*
 * Checks, imports and looks up the people whom reminders are written to. A CSV file is decoded,
 * split and checked line by line with the same rules as a single typed person, and is taken whole
 * or not at all. People are matched to acts through PersonIndex, whose keys join the unit and the
 * evened-out name with a line feed. ListPeople and MissingPeople both walk the store's responsible
 * uses through that index, from opposite sides: who is used, and who is absent.
 */
#include "editor/reminders/People.h"

#include "common/text/Cp1251.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/storage/EntryRules.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace dorvant {

// The cut is made on Windows-1251 bytes, one per character, so it cannot split a letter.
// PersonProblem holds stored names to the same capacity, otherwise a longer name could never equal
// a label cut here.
QString PersonNameOf(const DefectEntry& entry)
{
    QByteArray label;
    AppendResponsibleLabel(label, entry);
    return fromCp1251(label.left(SummaryNameCapacity));
}

// Folding the case first turns "Ё" into "ё", so one replacement covers both: "  ИВАНОВ  Пётр "
// becomes "иванов петр".
QString PersonKey(const QString& name)
{
    return name.simplified().toCaseFolded().replace(QChar(u'ё'), QChar(u'е'));
}

QString EmailProblem(const QString& address)
{
    if (address.isEmpty()) {
        return QStringLiteral("адрес не указан");
    }
    if (address.size() > 254) {
        return QStringLiteral("адрес длиннее 254 знаков");
    }
    // Latin letters only: a header never carries anything but the address, and no server
    // of the directorate is known to take international addresses.
    static const QRegularExpression form(QStringLiteral(
        "^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
        "@([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+[A-Za-z0-9]([A-Za-z0-9-]{0,61}"
        "[A-Za-z0-9])?$"));
    // The domain needs at least one dot, and each of its labels has 1 to 63 characters (1 + 61 +
    // 1) with no hyphen at either end. The part before @ may not begin or end with a dot or have
    // two in a row.
    if (!form.match(address).hasMatch()) {
        return QStringLiteral("«%1» не похоже на адрес электронной почты (имя@домен.рф "
                              "латиницей, например ivanov@pch1.example.ru)")
            .arg(address);
    }
    // The form has let through a single @, so its index is the length of the name before it: 64
    // passes, 65 does not.
    if (address.indexOf(QLatin1Char('@')) > 64) {
        return QStringLiteral("в адресе «%1» имя до @ длиннее 64 знаков").arg(address);
    }
    return {};
}

QString PersonProblem(const Person& person)
{
    if (person.name.simplified().isEmpty()) {
        return QStringLiteral("не указано имя ответственного");
    }
    // The line feed separates unit from name in the lookup keys; inside either of them it could
    // make two different people share a key.
    if (person.name.contains(QLatin1Char('\n')) || person.unit.contains(QLatin1Char('\n'))) {
        return QStringLiteral("в имени перевод строки");
    }
    if (toCp1251(person.name).size() > SummaryNameCapacity) {
        return QStringLiteral("имя длиннее %1 знаков, а в актах оно не длиннее")
            .arg(SummaryNameCapacity);
    }
    if (person.unit.size() > 200) {
        return QStringLiteral("название подразделения длиннее 200 знаков");
    }
    return EmailProblem(person.email);
}

namespace {

// A field of a CSV line, its quotes taken off.
QString unquoted(QString field)
{
    field = field.trimmed();
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    // Doubled quotes inside become single: "ПЧ ""Север""" in quotes reads as ПЧ "Север".
    if (field.size() >= 2 && field.startsWith(QLatin1Char('"')) &&
        field.endsWith(QLatin1Char('"'))) {
        field =
            field.mid(1, field.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    }
    return field.trimmed();
}

QString decodeText(const QByteArray& data)
{
    QByteArray bytes = data;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works only when its result is turned into a QString, so the type must be spelled
    // out here for hasError() to mean anything below. "Иван" in Windows-1251 is C8 E2 E0 ED; E2
    // cannot follow C8 in UTF-8, so such text falls to the other encoding.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // As a spreadsheet on a Russian Windows saves it.
    return fromCp1251(bytes);
}

} // namespace

bool ParsePeopleCsv(const QByteArray& data, std::vector<Person>& out, QString& error)
{
    out.clear();
    const QStringList lines = decodeText(data).split(QLatin1Char('\n'));
    QHash<QString, int> seen; // unit + '\n' + name -> line
    bool first = true;
    for (int i = 0; i < lines.size(); ++i) {
        // Blank lines are skipped but counted, so the number matches what a text editor shows.
        const int number = i + 1;
        const QString line = QString(lines[i]).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // Chosen for each line, with the semicolon first: "Иванов, И.;адрес" keeps the comma in
        // the name.
        const QChar separator =
            line.contains(QLatin1Char(';')) ? QLatin1Char(';') : QLatin1Char(',');
        QStringList fields = line.split(separator);
        for (QString& field : fields) {
            field = unquoted(field);
        }
        // Spreadsheets end lines with separators of empty columns.
        while (fields.size() > 2 && fields.last().isEmpty()) {
            // "имя;адрес;;;" shrinks from five fields to two. The first two stay even when empty,
            // so a missing address is reported as such and not as a wrong count of fields.
            fields.removeLast();
        }
        const auto bad = [&](const QString& why) {
            error = QStringLiteral("строка %1: %2").arg(number).arg(why);
            out.clear();
            return false;
        };
        if (fields.size() < 2 || fields.size() > 3) {
            return bad(QStringLiteral("нужно «имя;адрес» или «имя;адрес;подразделение», а в ней "
                                      "полей: %1")
                           .arg(fields.size()));
        }
        // A first line without an address is the columns' names.
        const bool header = first && !fields[1].contains(QLatin1Char('@'));
        // Cleared by the first line that is not blank, header or not, so a second line without an
        // address is an error.
        first = false;
        if (header) {
            continue;
        }
        // value(2) is empty when the line has no third field; an empty unit makes the person one
        // for every unit.
        Person person{fields[0].simplified(), fields.value(2).simplified(), fields[1]};
        if (const QString problem = PersonProblem(person); !problem.isEmpty()) {
            return bad(problem);
        }
        // Repeats are found by the exact spelling, not by PersonKey.
        const QString key = person.unit + QLatin1Char('\n') + person.name;
        if (const auto before = seen.constFind(key); before != seen.constEnd()) {
            return bad(QStringLiteral("«%1» уже есть в строке %2").arg(person.name).arg(*before));
        }
        seen.insert(key, number);
        out.push_back(person);
    }
    // A file with nothing but a header ends here too.
    if (out.empty()) {
        error = QStringLiteral("в файле нет ни одной строки «имя;адрес»");
        return false;
    }
    return true;
}

PersonIndex::PersonIndex(const std::vector<Person>& people)
{
    // The index stores positions only, so `people` must keep its order while they are used. Of two
    // people with one key the later position stands, as insert() replaces.
    for (int i = 0; i < int(people.size()); ++i) {
        m_byKey.insert(people[std::size_t(i)].unit + QLatin1Char('\n') +
                           PersonKey(people[std::size_t(i)].name),
                       i);
    }
}

int PersonIndex::find(const QString& unit, const QString& name) const
{
    // For unit "ПЧ-1" and "Петров" the keys tried are "ПЧ-1", line feed, "петров", then the same
    // without the unit, then -1. A unit's own person thus hides one of every unit.
    const QString key = PersonKey(name);
    if (const auto own = m_byKey.constFind(unit + QLatin1Char('\n') + key);
        own != m_byKey.constEnd()) {
        return *own;
    }
    return m_byKey.value(QLatin1Char('\n') + key, -1);
}

bool ListPeople(ActStore& store, std::vector<ListedPerson>& out, QString& error)
{
    out.clear();
    std::vector<Person> people;
    if (!store.people(people)) {
        error = store.error();
        return false;
    }
    const PersonIndex index(people);
    std::vector<bool> used(people.size(), false);
    if (!store.responsibleUses(false, [&](const ResponsibleUse& use) {
            // Only the person find() picks is marked: someone listed for every unit stays unused
            // where each unit has its own entry of that name.
            if (const int i = index.find(use.unit, PersonNameOf(use.entry)); i >= 0) {
                used[std::size_t(i)] = true;
            }
        })) {
        error = store.error();
        return false;
    }
    for (std::size_t i = 0; i < people.size(); ++i) {
        out.push_back({people[i], used[i]});
    }
    return true;
}

bool MissingPeople(ActStore& store, std::vector<MissingPerson>& out, QString& error)
{
    // On failure while reading uses, `out` may already hold some names; callers must go by the
    // result.
    out.clear();
    std::vector<Person> people;
    if (!store.people(people)) {
        error = store.error();
        return false;
    }
    const PersonIndex index(people);
    QSet<QString> listed;
    if (!store.responsibleUses(true, [&](const ResponsibleUse& use) {
            const QString name = PersonNameOf(use.entry);
            if (index.find(use.unit, name) >= 0 || name.trimmed().isEmpty()) {
                return;
            }
            const QString key = use.unit + QLatin1Char('\n') + PersonKey(name);
            // Spellings that differ in case, spaces or ё count as one person, shown as first met.
            if (!listed.contains(key)) {
                listed.insert(key);
                out.push_back({use.unit, name});
            }
        })) {
        error = store.error();
        return false;
    }
    std::sort(out.begin(), out.end(), [](const MissingPerson& a, const MissingPerson& b) {
        return a.unit != b.unit ? a.unit < b.unit : a.name < b.name;
    });
    return true;
}

} // namespace dorvant
