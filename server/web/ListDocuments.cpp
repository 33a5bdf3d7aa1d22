/*
 * Builds an overdue, late or due list as .docx bytes. The calling thread reads the filtered
 * entries and lays out the table; the Word work then runs on the main thread, through a file in a
 * temporary folder that is read back into memory. Failures come back as false with a message for
 * the user.
 */
#include "server/web/ListDocuments.h"

#include "server/web/MainThread.h"

#include "editor/analysis/DashboardStats.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/database/ActSync.h"
#include "editor/word/DashboardCharts.h"
#include "editor/word/DefectListBuilder.h"

#include <QFile>
#include <QTemporaryDir>

namespace dorvant::server {

namespace {

bool writeList(DefectListKind kind, const QueryRequest& request, const EntryList& entries,
               const DefectListTable& table, QByteArray& out, QString& message)
{
    // Declared first, so destroyed last: the file is closed and the Word object gone before the
    // folder is removed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        message = QStringLiteral("Документ не составлен: нет временной папки.");
        return false;
    }
    const PicturePtr chart =
        kind == DefectListKind::Expired
            ? DashboardChartPicture(DashboardChart::OverdueAges,
                                    DashboardOfList(entries, {}, request.today))
            : PicturePtr();
    WordApp app;
    NoProgress progress;
    const QString path = dir.filePath(QStringLiteral("list.docx"));
    if (!WriteDefectList(app, table, entries, PhraseTable::fromCaptionData(), kind,
                         dateOf(request.today), progress, false, chart) ||
        !WordSaveAs(app, path)) {
        message = QStringLiteral("Документ не составлен: %1").arg(app.lastError);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("Документ не прочитан: %1").arg(file.errorString());
        return false;
    }
    out = file.readAll();
    return true;
}

} // namespace

bool ListDocumentBytes(ActStore& store, const QueryRequest& request, QByteArray& out,
                       QString& message)
{
    const DefectListKind kind = DefectListKindOf(request.list);
    const EntryFilter filter =
        ListEntryFilter(kind, request.today,
                        DefectListCollector(kind, request.today, request.dueWithin).dueLimit());
    EntryList entries;
    StoredList stored;
    QString error;
    if (!ReadUnitsList(
            store, request.units, filter,
            [&](const DefectEntry& e) {
                if (!request.keep || request.keep(e)) {
                    entries.push_back(e);
                }
            },
            stored, error)) {
        message = QStringLiteral("База актов сейчас недоступна. Попробуйте позже.");
        return false;
    }
    const DefectListTable table = BuildDefectList(entries, kind, request.today, request.dueWithin);
    // Checked before the main thread is asked, so an empty list costs no Word work.
    if (table.listed == 0) {
        message = QStringLiteral("В списке нечего перечислить: документ не составлен.");
        return false;
    }
    // The lambda writes to locals by reference and `built` is read on the next line, so
    // OnMainThread must not return before the lambda has ended. The store is not passed on: it
    // belongs to the calling thread.
    bool built = false;
    OnMainThread([&] { built = writeList(kind, request, entries, table, out, message); });
    return built;
}

} // namespace dorvant::server
