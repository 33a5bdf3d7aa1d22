// The start page, a unit's page, the lists, and the same answers as JSON.
#include "server/web/WebApp.h"

#include "common/text/JsonStream.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/DefectLists.h"
#include "editor/database/QueryAnswers.h"
#include "server/web/ListPage.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace dorvant::server {

namespace {

// A missing parameter and an empty one both come back as an empty string, so callers that must
// tell them apart ask has_param first.
QString param(const httplib::Request& request, const char* name)
{
    return QString::fromStdString(request.get_param_value(name));
}

} // namespace

// Sets just the three options a request may override; the list and the units of `out` are left as
// they were. The 12 months match the first entry of the unit page's period links, so a page opened
// without ?months= shows that one as active.
void WebApp::defaultOptions(DayNumber today, QueryRequest& out)
{
    out.today = today;
    out.dueWithin = DueSoonWorkingDays;
    out.months = 12;
}

// Takes `query` with its options already read and completes it: the list becomes Stats and `units`
// gets the stored unit. The chain stops at the first step that fails, with `error` from that step.
// The row depends on the day alone, since readUnitRows counts with DueSoonWorkingDays and not with
// query.dueWithin. The statistics go through answer(), so they share a kept entry with /api/query
// when the list, options and unit are the same.
bool WebApp::unitPageAnswers(const QString& unit, QueryRequest& query, std::vector<UnitRow>& rows,
                             QByteArray& stats, QString& error)
{
    ActStore* store = m_directorate.store(error);
    query.list = QueryList::Stats;
    return store && SelectUnits(*store, {unit}, query.units, error) &&
           unitRows({unit}, query.today, rows, error) && answer(query, stats, error);
}

// Fills in the defaults first, then lets each parameter present replace its own, and stops at the
// first bad one with the message for a 400. After false `out` may be half changed, so it must not
// be used. For example ?days=0 and ?days=365 pass, while ?days=366 and an empty ?days= are
// refused.
bool WebApp::readOptions(const httplib::Request& request, DayNumber defaultToday, QueryRequest& out,
                         QString& message)
{
    defaultOptions(defaultToday, out);
    if (request.has_param("today")) {
        if (!tryParseShortDate(param(request, "today"), out.today)) {
            message = QStringLiteral("today: ожидается дата дд.ММ.гггг");
            return false;
        }
    }
    if (request.has_param("days")) {
        bool ok = false;
        // toInt gives 0 for text that is not a number, and 0 is an allowed value here, so the
        // range alone would let "abc" through; `ok` has to be tested as well.
        out.dueWithin = param(request, "days").toInt(&ok);
        if (!ok || out.dueWithin < 0 || out.dueWithin > 365) {
            message = QStringLiteral("days: ожидается число рабочих дней от 0 до 365");
            return false;
        }
    }
    if (request.has_param("months")) {
        const QString text = param(request, "months");
        bool ok = false;
        // For "all" toInt never runs and `ok` stays false, which is why the check below excepts
        // the word before it looks at `ok` and the range.
        out.months = text == QLatin1String("all") ? AllMonths : text.toInt(&ok);
        if (text != QLatin1String("all") && (!ok || out.months < 1 || out.months > 1200)) {
            message = QStringLiteral("months: ожидается число месяцев от 1 до 1200 или all");
            return false;
        }
    }
    return true;
}

namespace {

// The percent encoding leaves plain ASCII, so fromLatin1 loses nothing: a space becomes %20 and a
// Cyrillic letter the escapes of its UTF-8 bytes.
QString unitLink(const QString& unit)
{
    return QStringLiteral("/units/") + QString::fromLatin1(QUrl::toPercentEncoding(unit));
}

// Zero stands for a unit that was never synced and gives a dash. Other times are shown in the
// server's local time zone.
QString syncText(qint64 seconds)
{
    return seconds == 0 ? QStringLiteral("—")
                        : QDateTime::fromSecsSinceEpoch(seconds).toString(
                              QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// A unit's counters as the start page shows them, for its row and for the totals.
PageData countersOf(const UnitRow& row)
{
    PageData out;
    out.set("acts", number(row.acts));
    out.set("open", number(row.open));
    out.set("overdue", number(row.overdue));
    out.set("late", number(row.late));
    out.set("dueSoon", number(row.dueSoon));
    return out;
}

} // namespace

// Goes through the cache for plain requests and straight to readAnswer for the others. Whatever
// can change the answer has to be in the key or bypass the cache as `keep` and `rowActs` do; a new
// option of QueryRequest left out of both would hand one request the answer of another.
bool WebApp::answer(const QueryRequest& request, QByteArray& json, QString& error)
{
    // A filtered list or one asked for its rows' acts is made afresh (the list page keeps
    // its own table).
    if (request.keep || request.rowActs) {
        return readAnswer(request, json, error);
    }
    // The "query" prefix keeps these entries apart from the "units" ones of unitRows, which live
    // in the same m_cache but hold a different type. cached() adds the data stamp itself.
    QByteArray key = "query\n" + QByteArray::number(int(request.list)) + '\n' +
                     QByteArray::number(request.today) + '\n' +
                     QByteArray::number(request.dueWithin) + '\n' +
                     QByteArray::number(request.months);
    QStringList names;
    // The names serve twice: in the key, and as the list whose stamp tells cached() when the
    // answer is out of date. Their order counts, so the same units in another order make a
    // separate entry.
    for (const StoredUnit& unit : request.units) {
        key += '\n' + unit.name.toUtf8();
        names.append(unit.name);
    }
    const std::shared_ptr<const QByteArray> kept = cached<QByteArray>(
        key, names, [&](QByteArray& out, QString& why) { return readAnswer(request, out, why); },
        error);
    if (!kept) {
        return false;
    }
    // QByteArray is implicitly shared, so this copies no bytes, and a caller that changes `json`
    // detaches from the kept answer instead of altering it.
    json = *kept;
    return true;
}

// Makes the answer afresh, writing it into `json` through the stream. On failure `json` may
// already hold the beginning of an answer, so it counts only after true; cached() drops the buffer
// when this returns false.
bool WebApp::readAnswer(const QueryRequest& request, QByteArray& json, QString& error)
{
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    std::vector<DamagedAct> damaged;
    JsonStream stream(json);
    if (!AnswerQuery(*store, request, stream, damaged, error)) {
        return false;
    }
    stream.flush();
    return true;
}

// The day is part of the key because the overdue and due soon counts move with the date even when
// no act changes. The due soon span is a constant, so it needs no place there. The caller gets its
// own copy of the rows, as the kept vector is shared between requests.
bool WebApp::unitRows(const QStringList& names, DayNumber day, std::vector<UnitRow>& rows,
                      QString& error)
{
    const QByteArray key =
        "units\n" + QByteArray::number(day) + '\n' + names.join(QLatin1Char('\n')).toUtf8();
    const std::shared_ptr<const std::vector<UnitRow>> kept = cached<std::vector<UnitRow>>(
        key, names,
        [&](std::vector<UnitRow>& out, QString& why) { return readUnitRows(names, day, out, why); },
        error);
    if (!kept) {
        return false;
    }
    rows = *kept;
    return true;
}

// Appends to `rows` without clearing it, and then sorts the whole vector, so it expects an empty
// one, as cached() passes.
bool WebApp::readUnitRows(const QStringList& names, DayNumber day, std::vector<UnitRow>& rows,
                          QString& error)
{
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    std::vector<StoredUnit> units;
    if (!SelectUnits(*store, names, units, error)) {
        return false;
    }
    // The start page's numbers by aggregates over the indexes, not by reading every act:
    // they equal those of `query analyze` and `query due` (a test holds them to it).
    const DayNumber dueLimit =
        DefectListCollector(DefectListKind::DueSoon, day, DueSoonWorkingDays).dueLimit();
    for (const StoredUnit& unit : units) {
        UnitRow row;
        row.name = unit.name;
        UnitSummary summary;
        // One unit that cannot be read fails the whole call; skipping it would show a list, and
        // totals, that silently lack a unit.
        if (!store->unitSummary(unit.id, day, dueLimit, summary) ||
            !store->unitSyncedAt(unit.id, row.lastSync)) {
            error = store->error();
            return false;
        }
        row.acts = summary.acts;
        row.open = summary.open;
        row.overdue = summary.overdue;
        row.late = summary.late;
        row.dueSoon = summary.dueSoon;
        rows.push_back(row);
    }
    // The sort is stable, so units with equal overdue counts keep the order SelectUnits gave them:
    // A with 2, B with 5 and C with 2 come out as B, A, C.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const UnitRow& a, const UnitRow& b) { return a.overdue > b.overdue; });
    return true;
}

// The units of the request (`unit`, or every unit the account sees); false after answering
// 403 or 404.
bool WebApp::unitsAsked(const httplib::Request& request, httplib::Response& response,
                        const SignedIn& who, bool api, QStringList& names)
{
    QString error;
    QStringList visible;
    if (!m_directorate.visibleUnits(who.account, visible, error)) {
        failed(response, error, &who, api);
        return false;
    }
    // A present but empty ?unit= counts as asking for a unit and goes to unitVisible; only a
    // request without the parameter means all visible units.
    if (!request.has_param("unit")) {
        names = visible;
        if (names.isEmpty()) {
            const QString message =
                QStringLiteral("Нет подразделений, доступных вашей учётной записи.");
            refuse(response, 403, message, who, api);
            return false;
        }
        return true;
    }
    const QString unit = param(request, "unit");
    if (!unitVisible(unit, visible, response, who, api)) {
        return false;
    }
    names = {unit};
    return true;
}

// The account's right is checked before the unit's existence, so a unit outside the account's
// reach gets the same 403 whether the database holds it or not. `visible` must be the list
// visibleUnits made for the same account.
bool WebApp::unitVisible(const QString& unit, const QStringList& visible,
                         httplib::Response& response, const SignedIn& who, bool api)
{
    if (!who.account.sees(unit)) {
        refuse(response, 403, QStringLiteral("Нет доступа к подразделению «%1».").arg(unit), who,
               api);
        return false;
    }
    if (!visible.contains(unit)) {
        refuse(response, 404, QStringLiteral("Подразделения «%1» нет в базе.").arg(unit), who, api);
        return false;
    }
    return true;
}

// An account with no visible units is a success with empty `rows`, and unitRows is not called. The
// start page is then an empty table, where unitsAsked would answer 403.
bool WebApp::visibleUnitRows(const SignedIn& who, std::vector<UnitRow>& rows, QString& error)
{
    QStringList visible;
    return m_directorate.visibleUnits(who.account, visible, error) &&
           (visible.isEmpty() || unitRows(visible, today(), rows, error));
}

// The handlers capture `this`, so the WebApp must outlive the server's serving. httplib runs them
// on several threads at once, which is why each keeps its working data in locals. Each begins with
// requireSession and just returns when that gives nothing, because the response is already filled.
void WebApp::installUnitPages(httplib::Server& server)
{
    server.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (!who) {
            return;
        }
        QString error;
        std::vector<UnitRow> rows;
        if (!visibleUnitRows(*who, rows, error)) {
            failed(response, error, &*who, false);
            return;
        }
        // The age of a sync is measured by the real clock, even when AppOptions pins today() to
        // another day.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        PageData list = PageData::type::list;
        UnitRow total;
        for (const UnitRow& row : rows) {
            PageData item = countersOf(row);
            item.set("name", text(row.name));
            item.set("link", text(unitLink(row.name)));
            item.set("lastSync", text(syncText(row.lastSync)));
            // A unit is stale when it was never synced or its last sync is over 86400 seconds old;
            // exactly 24 hours is still fresh. The key is set only for stale units.
            if (row.lastSync == 0 || now - row.lastSync > 24 * 3600) {
                item.set("stale", true);
            }
            list.push_back(item);
            total.acts += row.acts;
            total.open += row.open;
            total.overdue += row.overdue;
            total.late += row.late;
            total.dueSoon += row.dueSoon;
        }
        PageData data;
        data.set("units", list);
        // countersOf reads just the five sums, so the name and sync time that `total` lacks do not
        // matter.
        data.set("total", countersOf(total));
        data.set("today", text(shortDateText(today())));
        // The constant is shown because readUnitRows counted the rows with it; this page does not
        // read ?days=.
        data.set("dueDays", number(DueSoonWorkingDays));
        sendPage(response, 200, "units", QStringLiteral("Подразделения"), data, &*who);
    });

    // The same rows in the same order as the start page, without its totals and stale mark.
    server.Get("/api/units", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (!who) {
            return;
        }
        QString error;
        std::vector<UnitRow> rows;
        if (!visibleUnitRows(*who, rows, error)) {
            failed(response, error, &*who, true);
            return;
        }
        QJsonArray out;
        for (const UnitRow& row : rows) {
            // QJsonObject keeps its keys sorted, so they are sent from Acts to Unit and not in the
            // order written here. A unit never synced has null for LastSync, not the page's dash.
            out.append(QJsonObject{
                {QStringLiteral("Unit"), row.name},
                {QStringLiteral("Acts"), row.acts},
                {QStringLiteral("Open"), row.open},
                {QStringLiteral("Overdue"), row.overdue},
                {QStringLiteral("Late"), row.late},
                {QStringLiteral("DueSoon"), row.dueSoon},
                {QStringLiteral("LastSync"),
                 row.lastSync == 0 ? QJsonValue() : QJsonValue(syncText(row.lastSync))}});
        }
        sendJson(response, 200, QJsonDocument(out).toJson());
    });

    // The checks run from the request's text to the data: an unknown list is 404, a bad option
    // 400, a unit refused 403 or 404, and a database failure 503. The pattern takes lower-case
    // letters only, so other spellings do not reach this handler.
    server.Get(R"(/api/query/([a-z]+))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   const std::optional<SignedIn> who = requireSession(request, response);
                   if (!who) {
                       return;
                   }
                   QueryRequest query;
                   QString message;
                   if (!QueryListOf(QString::fromStdString(request.matches[1]), query.list)) {
                       sendJsonError(response, 404,
                                     QStringLiteral("Нет такого списка; есть: %1.")
                                         .arg(QueryListNames().join(QStringLiteral(", "))));
                       return;
                   }
                   if (!readOptions(request, today(), query, message)) {
                       sendJsonError(response, 400, message);
                       return;
                   }
                   QStringList names;
                   if (!unitsAsked(request, response, *who, true, names)) {
                       return;
                   }
                   QString error;
                   ActStore* store = m_directorate.store(error);
                   QByteArray json;
                   // The first step that fails leaves its reason in `error`, so one failed() call
                   // serves all three.
                   if (!store || !SelectUnits(*store, names, query.units, error) ||
                       !answer(query, json, error)) {
                       failed(response, error, &*who, true);
                       return;
                   }
                   sendJson(response, 200, json);
               });

    server.Get(R"(/units/([^/]+))", [this](const httplib::Request& request,
                                           httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (!who) {
            return;
        }
        const QString unit = QString::fromStdString(request.matches[1]);
        QueryRequest query;
        QString message;
        QString error;
        QStringList visible;
        if (!m_directorate.visibleUnits(who->account, visible, error)) {
            failed(response, error, &*who, false);
            return;
        }
        if (!unitVisible(unit, visible, response, *who, false)) {
            return;
        }
        if (!readOptions(request, today(), query, message)) {
            sendError(response, 400, message, &*who);
            return;
        }
        std::vector<UnitRow> rows;
        QByteArray stats;
        if (!unitPageAnswers(unit, query, rows, stats, error)) {
            failed(response, error, &*who, false);
            return;
        }
        // The rows were asked for a single name, so the first is this unit's.
        const UnitRow& row = rows.front();
        PageData data;
        data.set("name", text(unit));
        data.set("listBase", "/lists/");
        // Already holds the question mark and the encoded name, so a further parameter has to be
        // joined with an ampersand.
        data.set("unitParam", text(QStringLiteral("?unit=") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(unit))));
        data.set("acts", number(row.acts));
        data.set("open", number(row.open));
        data.set("overdue", number(row.overdue));
        data.set("late", number(row.late));
        data.set("dueSoon", number(row.dueSoon));
        PageData periods = PageData::type::list;
        // Pairs each number of months with the text readOptions turns back into it, so the two
        // must stay in step. With ?months=24 the second link is active; with ?months=6 none is.
        // The links carry the months alone, so following one drops ?today= and ?days=.
        const struct
        {
            int months;
            const char* param;
            const char* label;
        } kPeriods[] = {
            {12, "12", "12 месяцев"}, {24, "24", "24 месяца"}, {AllMonths, "all", "Всё время"}};
        for (const auto& p : kPeriods) {
            PageData item;
            item.set("label", p.label);
            item.set("link",
                     text(unitLink(unit) + QStringLiteral("?months=") + QLatin1String(p.param)));
            if (query.months == p.months) {
                item.set("active", true);
            }
            periods.push_back(item);
        }
        data.set("periods", periods);
        // The period's words as the window's charts say them.
        DashboardStats period;
        period.period = query.months;
        // The months are read back from the statistics just made, so the text speaks of the same
        // months as the JSON given to the page.
        for (const QJsonValue month :
             QJsonDocument::fromJson(stats).object().value(QStringLiteral("Months")).toArray()) {
            // "2024-03" splits into year 2024 and month 3. value() gives an empty string for a
            // part that is absent, which becomes 0 and not an out-of-range access.
            const QStringList parts =
                month.toObject().value(QStringLiteral("Month")).toString().split(QLatin1Char('-'));
            DashboardMonth m;
            m.year = parts.value(0).toInt();
            m.month = parts.value(1).toInt();
            period.months.push_back(m);
        }
        data.set("periodText", text(DashboardPeriodText(period)));
        data.set("statsJson", stats.toStdString());
        sendPage(response, 200, "unit", unit, data, &*who);
    });

    installListPages(server);
}

} // namespace dorvant::server
