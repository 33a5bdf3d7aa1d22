/*
 * Turns dashboard statistics into one JSON object and reads the option that limits how many months
 * they cover. The object is streamed key by key in sorted order, so the order of the calls is the
 * order of the output, and a new key must be inserted at its sorted place. The option reader
 * prints its own message and returns a failure code, which the caller must pass on.
 */
#include "cli/StatsOutput.h"

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "common/text/JsonStream.h"

namespace dorvant::cli {

namespace {

// Serves both the range check and the error message, so the two cannot drift apart.
constexpr int kMostMonths = 1200;

// Indexed by age band, in rising order of age, not in the order of output. A larger
// OverdueAgeBands without a new text here would leave a null key.
const char* const kAgeKeys[OverdueAgeBands] = {"1-3", "4-7", "8-30", "31-90", "91+"};

} // namespace

void writeStats(JsonStream& json, const DashboardStats& stats)
{
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    json.key("Months").beginArray();
    for (const DashboardMonth& month : stats.months) {
        json.beginObject();
        json.key("Eliminated").integer(month.eliminated);
        json.key("Found").integer(month.found);
        // Zero padding keeps the width fixed: year 2024 and month 3 give "2024-03", so the texts
        // also sort by date.
        json.key("Month").string(QStringLiteral("%1-%2")
                                     .arg(month.year, 4, 10, QLatin1Char('0'))
                                     .arg(month.month, 2, 10, QLatin1Char('0')));
        json.key("OverdueAtEnd").integer(month.overdueAtEnd);
        json.endObject();
    }
    json.endArray();
    json.key("OverdueAges").beginObject();
    // "1-3" < "31-90" < "4-7" < "8-30" < "91+" as QJsonObject sorts them.
    for (const int band : {0, 3, 1, 2, 4}) {
        json.key(kAgeKeys[band]).integer(stats.overdueAges[static_cast<std::size_t>(band)]);
    }
    json.endObject();
    json.key("RepeatedPlaces").beginArray();
    for (const DashboardPlace& place : stats.repeatedPlaces) {
        json.beginObject();
        json.key("Defects").integer(place.defects);
        // Place, station and person names are held as Windows-1251 bytes and go through cp1251(),
        // whereas string() is given QString text.
        json.key("Place").cp1251(place.place);
        json.key("Repeats").integer(place.repeats);
        json.key("Station").cp1251(place.station);
        json.endObject();
    }
    json.endArray();
    json.key("Responsible").beginArray();
    for (const DashboardPerson& person : stats.responsible) {
        json.beginObject();
        json.key("InTime").integer(person.inTime);
        json.key("Late").integer(person.late);
        json.key("Name").cp1251(person.name);
        json.key("NotEliminated").integer(person.notEliminated);
        json.key("Overdue").integer(person.overdue);
        json.endObject();
    }
    json.endArray();
    json.key("Today").string(shortDateText(stats.today));
    json.endObject();
}

// Without the option months keeps the caller's value. On a failure it may already hold the
// rejected number, so the caller must stop on a nonzero result.
int readMonths(const Arguments& parsed, const QString& command, int& months)
{
    if (parsed.values.contains(QStringLiteral("--months"))) {
        const QString text = parsed.values.value(QStringLiteral("--months"));
        const bool all = text == QStringLiteral("all");
        bool ok = all;
        // For "all" toInt is not called and ok stays true. Text such as "12x" makes toInt set ok
        // to false.
        months = all ? AllMonths : text.toInt(&ok);
        // The range applies to typed numbers only, whatever value AllMonths has: 1 and 1200 pass,
        // 0 and 1201 are refused.
        if (!all && (!ok || months < 1 || months > kMostMonths)) {
            // The user's text is filled in last, so a percent sign in it is not taken for a place
            // marker.
            return fail(
                QStringLiteral("%1: --months ждёт число месяцев от 1 до %2 или all, а не «%3»")
                    .arg(command)
                    .arg(kMostMonths)
                    .arg(parsed.values.value(QStringLiteral("--months"))));
        }
    }
    return 0;
}

} // namespace dorvant::cli
