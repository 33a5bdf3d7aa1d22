/*
 * Builds an act's Word document, or a PDF exported from it, out of records already read from the
 * database. Acts that cannot be read or that the document check rejects are refused first; the
 * rest is done on the main thread. There the stored links and pictures are presented as a photo
 * appendix whose callbacks answer from memory, the builder writes to a temporary folder, and the
 * result is read back as bytes. The appendix points into the caller's picture map, which must stay
 * unchanged until the build ends.
 */
#include "server/web/ActDocuments.h"

#include "server/web/MainThread.h"

#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/PhotoPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace dorvant::server {

namespace {

// The appendix of the stored folder: each picture by its name as the builder asks for it
// (the folder's name and the file's), prepared already.
PhotoAppendix storedAppendix(const StoredAct& act, const StoredActPhotos& stored)
{
    PhotoAppendix photos;
    // No such folder needs to exist: the callbacks look only at the last part of a path, so
    // "/stored/7.jpg" is found as "7.jpg".
    photos.folder = QStringLiteral("/stored");
    photos.byEntry.resize(act.content.entries.size());
    // Shared, because the callbacks that use it outlive this function.
    auto byName = std::make_shared<std::map<QString, PhotoLink>>();
    for (const PhotoLink& link : stored.links) {
        // A position is an index into the act's entries. With three entries 0 to 2 pass; other
        // links are left out, as are those that are not linked to a defect.
        if (link.kind != PhotoLink::Linked || link.position < 0 ||
            std::size_t(link.position) >= photos.byEntry.size()) {
            continue;
        }
        PhotoRecord record;
        record.file = link.file;
        record.after = link.after;
        photos.byEntry[std::size_t(link.position)].push_back(record);
        // emplace keeps the first link when a name comes twice.
        byName->emplace(link.file, link);
    }
    if (!stored.folder.problems.isEmpty()) {
        photos.problems = stored.folder.problems.split(QLatin1Char('\n'));
    }
    const auto pictures = &stored.pictures;
    photos.exists = [](const QString&) { return true; };
    photos.prepare = [byName, pictures](const QString& path, double maxWidth, double maxHeight,
                                        QString& problem) -> PicturePtr {
        const auto link = byName->find(QFileInfo(path).fileName());
        if (link == byName->end()) {
            problem = QStringLiteral("фото не найдено: %1").arg(QFileInfo(path).fileName());
            return nullptr;
        }
        // An empty digest means that no picture was prepared. It takes the same way as a digest
        // missing from the map, and the link's own reason is preferred as the message.
        const auto blob =
            link->second.digest.isEmpty() ? pictures->end() : pictures->find(link->second.digest);
        if (blob == pictures->end()) {
            problem = link->second.reason.isEmpty()
                          ? QStringLiteral("фото не найдено: %1").arg(link->second.file)
                          : link->second.reason;
            return nullptr;
        }
        return PictureOfPrepared(blob->second.picture,
                                 QSize(blob->second.width, blob->second.height), maxWidth,
                                 maxHeight);
    };
    photos.takenOn = [byName](const QString& path) {
        // A picture without a known day gets an invalid QDate.
        const auto link = byName->find(QFileInfo(path).fileName());
        return link == byName->end() || link->second.taken <= 0 ? QDate()
                                                                : dateOf(link->second.taken);
    };
    MeasureAppendixAsRenderer(photos);
    return photos;
}

bool writeAct(const StoredAct& act, const StoredActPhotos& stored, bool pdf, QByteArray& out,
              QString& message)
{
    // The folder is deleted with its contents when this object goes, so the file is read into
    // memory before returning.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        message = QStringLiteral("Документ не составлен: нет временной папки.");
        return false;
    }
    // A copy, since normalising changes the header and the act is const.
    ActHeader header = act.content.header;
    NormaliseActHeader(header);
    WordApp app;
    NoProgress progress;
    const QString docx = dir.filePath(QStringLiteral("act.docx"));
    const PhotoAppendix photos = storedAppendix(act, stored);
    const ActDocumentResult result =
        WriteActDocument(app, header, act.content.entries, PhraseTable::fromCaptionData(), docx,
                         false, progress, {}, &photos);
    if (result.outcome != ActDocumentOutcome::Built) {
        message = result.message;
        return false;
    }
    QString path = docx;
    // The PDF is exported from the document still open in the application object, and then takes
    // the place of the .docx as the file to read.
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

bool ActDocumentBytes(const StoredAct& act, const StoredActPhotos& photos, bool pdf,
                      QByteArray& out, QString& message)
{
    // The test is for null, not for empty: an error with no text still counts as an error.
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
    // The lambda writes to this frame's variables by reference, so it relies on OnMainThread
    // returning only after the lambda has run.
    OnMainThread([&] { built = writeAct(act, photos, pdf, out, message); });
    return built;
}

} // namespace dorvant::server
