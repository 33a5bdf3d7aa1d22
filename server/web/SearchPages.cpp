// The search over the entries of every unit an account sees: its page and its JSON.
#include "server/web/WebApp.h"

#include "common/text/JsonStream.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <limits>

namespace dorvant::server {

namespace {

// Also the step between pages: page 3 starts at hit index 100. With kMostPages the deepest page
// asks the search for 200 * 50 + 1 = 10001 hits.
constexpr int kHitsPerPage = 50;
// Pages beyond the first few hundred hits help nobody and cost a deeper search each.
constexpr int kMostPages = 200;
constexpr qint64 kDefaultLimit = 100; // as `query search`
// The JSON answer is held whole before it is sent: bounded far below the command line's.
constexpr qint64 kMostLimit = 10000;

// A missing parameter and one of only spaces both come back empty; callers that must tell them
// apart also ask has_param().
QString param(const httplib::Request& request, const char* name)
{
    return QString::fromStdString(request.get_param_value(name)).trimmed();
}

} // namespace

// The words, the period and the units of a search; false with the message for a 400, or
// after answering 403/404 for a unit.
bool WebApp::searchAsked(const httplib::Request& request, httplib::Response& response,
                         const SignedIn& who, bool api, SearchRequest& out, QString& message)
{
    // There are three outcomes: true with `out` filled; false with a message, where the caller
    // answers 400 in its own form, JSON or page; false with an empty message, where the response
    // is already written. Hence message.clear() on each path that has answered.
    out.words = param(request, "text");
    out.from = 0;
    // A bound left out stays open: with only `from` given, the period runs to the greatest
    // DayNumber.
    out.to = std::numeric_limits<DayNumber>::max();
    const struct
    {
        const char* name;
        const char* label;
        DayNumber* day;
    } kDays[] = {{"from", "С", &out.from}, {"to", "По", &out.to}};
    for (const auto& d : kDays) {
        const QString value = param(request, d.name);
        if (!value.isEmpty() && !tryParseShortDate(value, *d.day)) {
            message = QStringLiteral("%1: ожидается дата дд.ММ.гггг, а не «%2».")
                          .arg(QString::fromUtf8(d.label), value);
            return false;
        }
    }
    // An empty unit field of the page's form means every unit the account sees.
    QStringList names;
    if (!request.has_param("unit") || param(request, "unit").isEmpty()) {
        if (who.account.directorate()) {
            // unitIds stays empty here, and that stands for no restriction by unit.
            return true; // every unit: no list to check against
        }
        QString error;
        if (!m_directorate.visibleUnits(who.account, names, error)) {
            failed(response, error, &who, api);
            message.clear();
            return false;
        }
        // An empty list must not go on: with no unit ids the request would look like the
        // directorate's unrestricted one above.
        if (names.isEmpty()) {
            refuse(response, 403,
                   QStringLiteral("Нет подразделений, доступных вашей учётной записи."), who, api);
            message.clear();
            return false;
        }
    } else if (!unitsAsked(request, response, who, api, names)) {
        message.clear();
        return false;
    }
    // A unit account's search reads only its own units, whatever the address says.
    QString error;
    std::vector<StoredUnit> units;
    ActStore* store = m_directorate.store(error);
    if (!store || !SelectUnits(*store, names, units, error)) {
        failed(response, error, &who, api);
        message.clear();
        return false;
    }
    for (const StoredUnit& unit : units) {
        out.unitIds.push_back(unit.id);
    }
    return true;
}

// Shared by the page and the API, so both search in the same way. `acts` receives the act ids
// apart from the JSON, in the order of its rows; the page relies on that for its links. On false
// `json` may hold part of an answer and must not be used.
bool WebApp::search(const SearchRequest& request, QByteArray& json, std::vector<qint64>& acts,
                    QString& error)
{
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    const ReadingSlot slot(m_reading);
    JsonStream stream(json);
    if (!AnswerSearch(*store, request, today(), stream, error, &acts)) {
        return false;
    }
    // The stream may still hold text of its own; without the flush `json` could end short.
    stream.flush();
    return true;
}

void WebApp::installSearchPages(httplib::Server& server)
{
    server.Get("/api/search", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (!who) {
            return;
        }
        if (!request.has_param("text")) {
            sendJsonError(response, 400, QStringLiteral("text: укажите слова поиска."));
            return;
        }
        SearchRequest asked;
        QString message;
        if (!searchAsked(request, response, *who, true, asked, message)) {
            if (!message.isEmpty()) {
                sendJsonError(response, 400, message);
            }
            return;
        }
        asked.limit = kDefaultLimit;
        // Values out of range are refused, not clamped: 0, 10001 and "abc" get a 400, while 10000
        // passes.
        if (request.has_param("limit")) {
            bool ok = false;
            asked.limit = param(request, "limit").toLongLong(&ok);
            if (!ok || asked.limit < 1 || asked.limit > kMostLimit) {
                sendJsonError(
                    response, 400,
                    QStringLiteral("limit: ожидается число записей от 1 до %1.").arg(kMostLimit));
                return;
            }
        }
        QByteArray json;
        std::vector<qint64> acts;
        QString error;
        if (!search(asked, json, acts, error)) {
            failed(response, error, &*who, true);
            return;
        }
        sendJson(response, 200, json);
    });

    server.Get("/search", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (!who) {
            return;
        }
        QString error;
        QStringList visible;
        if (!m_directorate.visibleUnits(who->account, visible, error)) {
            failed(response, error, &*who, false);
            return;
        }
        const QString unit = param(request, "unit");
        PageData data;
        // The typed values go into the form before they are checked, so a 400 page shows them for
        // correction.
        data.set("text", text(param(request, "text")));
        data.set("from", text(param(request, "from")));
        data.set("to", text(param(request, "to")));
        PageData units = PageData::type::list;
        for (const QString& name : visible) {
            PageData item;
            item.set("name", text(name));
            if (name == unit) {
                item.set("selected", true);
            }
            units.push_back(item);
        }
        data.set("units", units);
        if (param(request, "text").isEmpty()) {
            // Opening /search without parameters gives the bare form; sending the form with empty
            // words adds the prompt. Both are status 200.
            if (request.has_param("text")) {
                data.set("message", text(QStringLiteral("Введите слова для поиска.")));
            }
            sendPage(response, 200, "search", QStringLiteral("Поиск"), data, &*who);
            return;
        }
        SearchRequest asked;
        QString message;
        if (!searchAsked(request, response, *who, false, asked, message)) {
            if (!message.isEmpty()) {
                data.set("message", text(message));
                sendPage(response, 400, "search", QStringLiteral("Поиск"), data, &*who);
            }
            return;
        }
        // toInt() gives 0 for missing or unreadable text, which becomes page 1; 999 becomes 200.
        // Page 3 then asks for 3 * 50 + 1 = 151 hits: the limit counts from the first hit, so
        // those of earlier pages are fetched again and skipped below.
        const int page = std::clamp(param(request, "page").toInt(), 1, kMostPages);
        // One hit past the page tells whether another page follows.
        asked.limit = qint64(page) * kHitsPerPage + 1;
        QByteArray json;
        std::vector<qint64> acts;
        if (!search(asked, json, acts, error)) {
            failed(response, error, &*who, false);
            return;
        }
        // The page reads the same JSON that the API sends, so the keys here must match those
        // AnswerSearch writes. Qt returns empty values for absent keys: a renamed one shows as a
        // blank cell, not as an error.
        const QJsonArray rows =
            QJsonDocument::fromJson(json).object().value(QStringLiteral("Rows")).toArray();
        const int first = (page - 1) * kHitsPerPage;
        // On page 3 `first` is 100: 120 rows show 20, 80 rows give -20, clamped to none, and 151
        // rows show 50 and set `more`. Page 200 offers no next page, since a link to 201 would be
        // clamped back to 200.
        const int shown = std::clamp(int(rows.size()) - first, 0, kHitsPerPage);
        const bool more = rows.size() > first + kHitsPerPage && page < kMostPages;
        PageData hits = PageData::type::list;
        for (int i = first; i < first + shown; ++i) {
            const QJsonObject row = rows[i].toObject();
            const QJsonObject act = row.value(QStringLiteral("Act")).toObject();
            const QJsonObject entry = row.value(QStringLiteral("Entry")).toObject();
            const QJsonObject header = act.value(QStringLiteral("header")).toObject();
            PageData hit;
            // `acts` is indexed like the rows, from the search's first hit and not the page's, so
            // it must hold one id for each row.
            hit.set("link", text(QStringLiteral("/acts/%1").arg(acts[std::size_t(i)])));
            hit.set("act", text(act.value(QStringLiteral("Path")).toString()));
            hit.set("date", text(header.value(QStringLiteral("InspectionDate")).toString()));
            hit.set("unit", text(row.value(QStringLiteral("Unit")).toString()));
            hit.set("station", text(entry.value(QStringLiteral("Station")).toString()));
            hit.set("place", text(entry.value(QStringLiteral("Place")).toString()));
            hit.set("defect", text(entry.value(QStringLiteral("DefectText")).toString()));
            hit.set("deadline", text(entry.value(QStringLiteral("DeadlineText")).toString()));
            hit.set("responsible",
                    text(entry.value(QStringLiteral("ResponsibleLabel")).toString()));
            hits.push_back(hit);
        }
        data.set("searched", true);
        data.set("hits", hits);
        data.set("any", shown > 0);
        // Hits are numbered from 1 for the reader: page 3 with 20 hits begins at 101 and ends at
        // 120.
        data.set("first", number(shown == 0 ? 0 : first + 1));
        data.set("last", number(first + shown));
        // The form's fields, kept on the links to the neighbouring pages.
        QStringList kept;
        for (const char* name : {"text", "unit", "from", "to"}) {
            const QString value = param(request, name);
            if (!value.isEmpty()) {
                // Encoded because the words may hold '&', '=' or Cyrillic letters; the encoded
                // form is ASCII, so fromLatin1 loses nothing.
                kept.append(QLatin1String(name) + QLatin1Char('=') +
                            QString::fromLatin1(QUrl::toPercentEncoding(value)));
            }
        }
        // `text` is not empty by this point, so a parameter always precedes "&page=".
        const QString base = QStringLiteral("/search?") + kept.join(QLatin1Char('&'));
        if (page > 1) {
            data.set("previous", text(base + QStringLiteral("&page=%1").arg(page - 1)));
        }
        if (more) {
            data.set("next", text(base + QStringLiteral("&page=%1").arg(page + 1)));
        }
        sendPage(response, 200, "search", QStringLiteral("Поиск"), data, &*who);
    });
}

} // namespace dorvant::server
