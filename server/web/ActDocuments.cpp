#include "server/web/ActDocuments.h"

#include "server/web/MainThread.h"

#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocumentRenderer.h"

#include <QFile>
#include <QTemporaryDir>

namespace dorvant::server {

namespace {

bool writeAct(const StoredAct& act, bool pdf, QByteArray& out, QString& message)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        message = QStringLiteral("Документ не составлен: нет временной папки.");
        return false;
    }
    ActHeader header = act.content.header;
    NormaliseActHeader(header);
    WordApp app;
    NoProgress progress;
    const QString docx = dir.filePath(QStringLiteral("act.docx"));
    const ActDocumentResult result =
        WriteActDocument(app, header, act.content.entries, PhraseTable::fromCaptionData(), docx,
                         false, progress, {}, nullptr);
    if (result.outcome != ActDocumentOutcome::Built) {
        message = result.message;
        return false;
    }
    QString path = docx;
    if (pdf) {
        path = dir.filePath(QStringLiteral("act.pdf"));
        QString error;
        if (!ExportPdf(*app.document, path, error)) {
            message = error;
            return false;
        }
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

bool ActDocumentBytes(const StoredAct& act, bool pdf, QByteArray& out, QString& message)
{
    if (!act.error.isNull()) {
        message = QStringLiteral("Файл акта не читается: %1").arg(act.error);
        return false;
    }
    const ActDocumentCheck check =
        CheckActForDocument(act.content.header, act.content.entries, DocumentState{});
    if (!check.allowed) {
        message = check.message.isEmpty()
                      ? QStringLiteral("В акте нет неисправностей: документ не составлен.")
                      : check.message;
        return false;
    }
    bool built = false;
    OnMainThread([&] { built = writeAct(act, pdf, out, message); });
    return built;
}

} // namespace dorvant::server
