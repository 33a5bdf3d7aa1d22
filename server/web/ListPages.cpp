// The lists (overdue, late, due, repeats) of a unit or of every unit an account sees:
// filters, sorting, pages of 50 rows and the .xlsx download.
#include "server/web/WebApp.h"

#include "server/web/ListDocuments.h"
#include "server/web/ListPage.h"

#include <httplib.h>

#include <QUrl>

namespace dorvant::server {

namespace {

// Both the block size given to PackList and the page size below: a page's rows are one packed
// block only while the two agree.
constexpr int kRowsPerPage = 50;

enum class Download
{
    None,     // the page
    Workbook, // .xlsx of the page's rows
    Document, // .docx as `dorvant-cli overdue -o` writes it
};

struct ListKindPage
{
    const char* path;
    QueryList list;
    const char* title;
};

// `path` makes the address, the file name and part of the cache key: "overdue" serves
// /lists/overdue, /lists/overdue.xlsx and /lists/overdue.docx.
const ListKindPage kListPages[] = {
    {"overdue", QueryList::Overdue, "Просроченные неисправности"},
    {"late", QueryList::Late, "Устранённые с опозданием"},
    {"due", QueryList::Due, "Срок истекает"},
    {"repeats", QueryList::Repeats, "Повторные неисправности"},
};

QString param(const httplib::Request& request, const char* name)
{
    // A missing parameter and one of spaces alone both give an empty string, which filters and
    // links take as not given.
    return QString::fromStdString(request.get_param_value(name)).trimmed();
}

// The page's address with some parameters changed.
QString linkWith(const QString& path, const httplib::Request& request,
                 const std::map<QString, QString>& changes)
{
    QStringList items;
    // Only these names are carried from one link to the next: a new parameter of the page has to
    // be added here, or sorting and paging would lose it.
    for (const char* name :
         {"unit", "person", "station", "text", "sort", "dir", "page", "today", "days"}) {
        // A change wins over the request, and an empty value is left out, so an empty change for
        // "page" removes it: ?sort=Days&page=3 becomes ?sort=Days.
        const auto change = changes.find(QLatin1String(name));
        const QString value = change != changes.end() ? change->second : param(request, name);
        if (!value.isEmpty()) {
            items.append(QLatin1String(name) + QLatin1Char('=') +
                         QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
    }
    return items.isEmpty() ? path : path + QLatin1Char('?') + items.join(QLatin1Char('&'));
}

} // namespace

void WebApp::installListPages(httplib::Server& server)
{
    for (const ListKindPage& kind : kListPages) {
        const QString path = QStringLiteral("/lists/") + QLatin1String(kind.path);
        // Copies `kind` and `path`, as requests come after the loop variables are gone; `this` is
        // only a pointer, so the WebApp must outlive the server's use of the handlers. When
        // requireSession or unitsAsked refuses, the handler just returns, so those two must have
        // written the answer.
        const auto handler = [this, kind, path](const httplib::Request& request,
                                                httplib::Response& response, Download download) {
            const std::optional<SignedIn> who = requireSession(request, response);
            if (!who) {
                return;
            }
            QueryRequest query;
            query.list = kind.list;
            QString message;
            if (!readOptions(request, today(), query, message)) {
                sendError(response, 400, message, &*who);
                return;
            }
            QStringList names;
            if (!unitsAsked(request, response, *who, false, names)) {
                return;
            }
            ListFilter filter{param(request, "person"), param(request, "station"),
                              param(request, "text")};
            if (filter.any()) {
                // Left unset without filters, so entries are not tested for nothing. The filter is
                // captured by value and travels with the query.
                query.keep = [filter](const DefectEntry& entry) { return filter.keeps(entry); };
            }
            QString error;
            QByteArray json;
            // This thread's own connection, asked for before the cache is looked up: when it
            // cannot be opened, even a kept table is not served.
            ActStore* store = m_directorate.store(error);
            if (!store || !SelectUnits(*store, names, query.units, error)) {
                failed(response, error, &*who, false);
                return;
            }
            // Handled before the sort and the cache are reached: the document is read and built
            // anew on each request, with the filters applied and `sort` and `dir` ignored.
            if (download == Download::Document) {
                QByteArray docx;
                // A named object, so the slot is held through the Word work until the branch
                // returns.
                const ReadingSlot slot(m_reading);
                if (!ListDocumentBytes(*store, query, docx, message)) {
                    sendError(response, 422, message, &*who);
                    return;
                }
                response.set_header("Content-Disposition",
                                    std::string("attachment; filename=\"") + kind.path + ".docx\"");
                response.set_header("Cache-Control", "no-store");
                response.set_content(
                    docx.constData(), static_cast<size_t>(docx.size()),
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
                return;
            }
            const QString sort = param(request, "sort");
            const bool descending = param(request, "dir") == QLatin1String("desc");
            // The sorted table of these filters, kept while the database does not change.
            QByteArray key = QByteArray("list\n") + kind.path + '\n' +
                             QByteArray::number(query.today) + '\n' +
                             QByteArray::number(query.dueWithin) + '\n' +
                             (QStringList{filter.person, filter.station, filter.text, sort,
                                          descending ? QStringLiteral("desc") : QString()} +
                              names)
                                 .join(QLatin1Char('\n'))
                                 .toUtf8();
            // The key must hold all that changes the rows or their order; a filter left out of it
            // would bring up another filter's table. The page number is not in it, so page 1, page
            // 3 and the workbook share one table. The shared pointer keeps that table alive to the
            // end of this request, even if the cache drops it meanwhile. The builder captures
            // locals by reference, so it may run only while this handler does.
            const std::shared_ptr<const PackedList> kept = cached<PackedList>(
                key, names,
                [&](PackedList& packed, QString& why) {
                    ListTable out;
                    std::vector<qint64> acts;
                    // Reading the query fills `acts`, so it is moved into the table only
                    // afterwards. The pointer is good only while the builder runs; the code after
                    // it takes just `today` and `dueWithin` from the query.
                    query.rowActs = &acts;
                    // Repeats come as JSON from `answer`, the other lists through a collector.
                    // Both ways end in a ListTable, so sorting and packing are shared.
                    if (kind.list == QueryList::Repeats) {
                        if (!answer(query, json, why)) {
                            return false;
                        }
                        out = RepeatsTableOf(json, std::move(acts));
                    } else {
                        DefectListCollector list(DefectListKindOf(kind.list), query.today,
                                                 query.dueWithin);
                        std::vector<DamagedAct> damaged;
                        if (!ReadQueryList(*store, query, list, damaged, why)) {
                            return false;
                        }
                        out = ListTableOf(kind.list, list, std::move(acts));
                    }
                    out.sort(sort, descending);
                    packed = PackList(out, kRowsPerPage);
                    return true;
                },
                error);
            if (!kept) {
                failed(response, error, &*who, false);
                return;
            }
            const PackedList& table = *kept;
            const QString scope =
                request.has_param("unit")
                    ? QStringLiteral("Подразделение «%1»").arg(names.front())
                    : QStringLiteral("Все доступные подразделения (%1)").arg(names.size());
            // The workbook takes every row of the kept table, not only the 50 of a page, in the
            // same filtered and sorted order.
            if (download == Download::Workbook) {
                const QByteArray xlsx =
                    ListWorkbook(table, QStringLiteral("%1. %2. %3")
                                            .arg(QString::fromUtf8(kind.title), scope,
                                                 shortDateText(query.today)));
                // A good workbook holds at least the title, so empty bytes can only mean failure.
                if (xlsx.isEmpty()) {
                    failed(response, QStringLiteral("книга .xlsx не составлена"), &*who, false);
                    return;
                }
                response.set_header("Content-Disposition",
                                    std::string("attachment; filename=\"") + kind.path + ".xlsx\"");
                response.set_header("Cache-Control", "no-store");
                response.set_content(
                    xlsx.constData(), static_cast<size_t>(xlsx.size()),
                    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
                return;
            }
            const int count = table.rows.rowCount();
            // Rounded up: 120 rows give (120 + 49) / 50 = 3 pages and 100 give 2. An empty list
            // still has page 1, which keeps the bounds of clamp below in order.
            const int pages = std::max(1, (count + kRowsPerPage - 1) / kRowsPerPage);
            // Text that is no number becomes 0 and is raised to 1; a page past the end becomes the
            // last one.
            const int page = std::clamp(param(request, "page").toInt(), 1, pages);

            PageData data;
            data.set("title", kind.title);
            data.set("scope", text(scope));
            data.set("today", text(shortDateText(query.today)));
            if (kind.list == QueryList::Due) {
                data.set("dueNote",
                         text(QStringLiteral(
                                  "Срок в ближайшие %1 рабочих дня, с учётом календаря выходных.")
                                  .arg(query.dueWithin)));
            }
            data.set("path", text(path));
            if (request.has_param("unit")) {
                data.set("unitField", text(names.front()));
            }
            data.set("person", text(filter.person));
            data.set("station", text(filter.station));
            data.set("text", text(filter.text));
            // A file holds the whole list, so its link drops the page but keeps the filters, sort
            // and unit.
            data.set("xlsxLink", text(linkWith(path + QStringLiteral(".xlsx"), request,
                                               {{QStringLiteral("page"), {}}})));
            if (kind.list != QueryList::Repeats) {
                data.set("docxLink", text(linkWith(path + QStringLiteral(".docx"), request,
                                                   {{QStringLiteral("page"), {}}})));
            }
            data.set("count", number(count));
            if (pages > 1) {
                data.set("page", number(page));
                data.set("pages", number(pages));
            }
            PageData columns = PageData::type::list;
            for (const ListColumn& column : table.columns) {
                const bool current = sort == QLatin1String(column.key);
                PageData item;
                item.set("label", column.label);
                item.set("numeric", column.numeric);
                // The heading of the column now sorted ascending links to descending; in all other
                // cases `dir` is dropped and the link sorts ascending. The page is dropped too,
                // since its rows differ in the new order.
                item.set("link", text(linkWith(
                                     path, request,
                                     {{QStringLiteral("sort"), QLatin1String(column.key)},
                                      {QStringLiteral("dir"),
                                       current && !descending ? QStringLiteral("desc") : QString()},
                                      {QStringLiteral("page"), {}}})));
                if (current) {
                    item.set("arrow", descending ? "▼" : "▲");
                }
                columns.push_back(item);
            }
            data.set("columns", columns);
            data.set("columnCount", number(static_cast<qint64>(table.columns.size()) + 1));
            PageData rows = PageData::type::list;
            // Page 3 of 120 rows shows the rows 100 to 119, counted from 0; the min in the loop
            // ends the short last page.
            const int first = (page - 1) * kRowsPerPage;
            PackedTable::Reader shown(table.rows);
            for (int r = first; r < std::min(count, first + kRowsPerPage); ++r) {
                PageData cells = PageData::type::list;
                for (int c = 0; c < static_cast<int>(table.columns.size()); ++c) {
                    PageData cellData;
                    cellData.set("text", text(ListCellText(shown, r, c)));
                    cellData.set("numeric", table.columns[static_cast<std::size_t>(c)].numeric);
                    cells.push_back(cellData);
                }
                PageData rowData;
                rowData.set("cells", cells);
                if (table.hasActs) {
                    // The rows were packed in sorted order together with their acts, so r needs no
                    // mapping back to the query's order.
                    rowData.set("link", text(QStringLiteral("/acts/%1").arg(shown.number(r))));
                }
                rows.push_back(rowData);
            }
            data.set("rows", rows);
            PageData pageLinks = PageData::type::list;
            if (pages > 1) {
                // On page 10 of 40 the links are 1, 7 to 13 and 40.
                for (int p = 1; p <= pages; ++p) {
                    // Around the current page and the ends only, however long the list.
                    if (p != 1 && p != pages && std::abs(p - page) > 3) {
                        continue;
                    }
                    PageData item;
                    item.set("label", number(p));
                    item.set("link",
                             text(linkWith(path, request,
                                           {{QStringLiteral("page"), QString::number(p)}})));
                    if (p == page) {
                        item.set("active", true);
                    }
                    pageLinks.push_back(item);
                }
            }
            data.set("pageLinks", pageLinks);
            sendPage(response, 200, "list", QString::fromUtf8(kind.title), data, &*who);
        };
        // Each route holds its own copy of the handler, which so lives on after the loop; the
        // routes differ only in the Download value.
        server.Get(path.toStdString(),
                   [handler](const httplib::Request& request, httplib::Response& response) {
                       handler(request, response, Download::None);
                   });
        server.Get((path + QStringLiteral(".xlsx")).toStdString(),
                   [handler](const httplib::Request& request, httplib::Response& response) {
                       handler(request, response, Download::Workbook);
                   });
        // Must agree with the docxLink condition above: a link without its route would lead
        // nowhere.
        if (kind.list != QueryList::Repeats) {
            server.Get((path + QStringLiteral(".docx")).toStdString(),
                       [handler](const httplib::Request& request, httplib::Response& response) {
                           handler(request, response, Download::Document);
                       });
        }
    }
}

} // namespace dorvant::server
