// An act's page, its JSON and its documents.
#include "server/web/WebApp.h"

#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActJson.h"
#include "editor/storage/EntryRules.h"
#include "server/web/ActDocuments.h"

#include <httplib.h>

#include <QUrl>

#include <algorithm>

namespace dorvant::server {

namespace {

// Indexed by the header's field number, so the order must follow ActHeader::field(). The assertion
// below catches a different count but not a different order.
const char* const kHeaderLabels[] = {
    "Дата проверки", "Номер околотка", "Станция, перегон", "Дорожный мастер", "Председатель",
    "Должность",     "Член комиссии",  "Должность",        "Член комиссии",   "Должность",
};
static_assert(std::size(kHeaderLabels) == ActHeader::FieldCount);

// The caption of a picture as the act document gives it: the stage and the day it was taken,
// or the reason it could not be prepared.
QString photoCaption(const PhotoLink& link)
{
    const QString stage = link.after ? QStringLiteral("после") : QStringLiteral("до");
    // An empty digest marks a picture that was not prepared, and the caption reads "до: " with the
    // reason. Otherwise a picture taken on 5 March 2024 after the repair gives "после,
    // 05.03.2024", and one with no known day just the stage.
    if (link.digest.isEmpty()) {
        return stage + QStringLiteral(": ") + link.reason;
    }
    return link.taken > 0 ? stage + QStringLiteral(", ") +
                                dateOf(link.taken).toString(QStringLiteral("dd.MM.yyyy"))
                          : stage;
}

// The CSS class of a defect's row. NotDone leaves the switch and shares "entry-open" with a value
// outside the listed ones.
const char* stateClass(EntryStatus status)
{
    switch (status) {
    case EntryStatus::DoneInTime:
        return "entry-eliminated";
    case EntryStatus::DoneLate:
        return "entry-late";
    case EntryStatus::Overdue:
        return "entry-overdue";
    case EntryStatus::NotDone:
        break;
    }
    return "entry-open";
}

} // namespace

// The act of the address's number, when the account may see its unit; false after
// answering 404 or 403 (the same for an act that is not there and one of another unit would
// tell which numbers exist: both are 404).
bool WebApp::actAsked(const httplib::Request& request, httplib::Response& response,
                      const SignedIn& who, bool api, StoredAct& act)
{
    bool ok = false;
    const qint64 id = QString::fromStdString(request.matches[1]).toLongLong(&ok);
    const QString missing = QStringLiteral("Акта с таким номером нет.");
    // The routes let through 1 to 18 digits, and the largest such number is below the 64-bit limit
    // of about 9.2e18, so what is left to refuse here is chiefly zero.
    if (!ok || id <= 0) {
        refuse(response, 404, missing, who, api);
        return false;
    }
    QString error;
    ActStore* store = m_directorate.store(error);
    bool found = false;
    // The error has two sources: with no store it is the text from opening it, otherwise the
    // store's own. A failed query is kept apart from an act that is not there, which `found`
    // tells.
    if (!store || !store->actById(id, act, found)) {
        failed(response, store ? store->error() : error, &who, api);
        return false;
    }
    if (!found) {
        refuse(response, 404, missing, who, api);
        return false;
    }
    if (!who.account.sees(act.unit)) {
        const QString message =
            QStringLiteral("Нет доступа к актам подразделения «%1».").arg(act.unit);
        refuse(response, 403, message, who, api);
        return false;
    }
    return true;
}

// Finds the picture of the address and checks that the account may see it. On false the response
// is already filled in, so callers just return.
bool WebApp::photoAsked(const httplib::Request& request, httplib::Response& response,
                        const SignedIn& who, bool thumbnail, PhotoBlob& photo)
{
    // 64 hexadecimal digits become a digest of 32 bytes, the form the store is asked with.
    const QByteArray digest = QByteArray::fromHex(QByteArray::fromStdString(request.matches[1]));
    const QString missing = QStringLiteral("Снимка с таким адресом нет.");
    QString error;
    ActStore* store = m_directorate.store(error);
    QStringList units;
    if (!store || !store->photoUnits(digest, units)) {
        failed(response, store ? store->error() : error, &who, false);
        return false;
    }
    if (units.isEmpty()) {
        refuse(response, 404, missing, who, false);
        return false;
    }
    // One picture can belong to acts of several units, since it is addressed by its content;
    // seeing any one of them is enough. The check comes before the picture is read, so a refused
    // request loads no image.
    if (std::none_of(units.begin(), units.end(),
                     [&](const QString& unit) { return who.account.sees(unit); })) {
        refuse(response, 403, QStringLiteral("Нет доступа к этому снимку."), who, false);
        return false;
    }
    bool found = false;
    if (!store->photoBlob(digest, thumbnail, photo, found)) {
        failed(response, store->error(), &who, false);
        return false;
    }
    // A digest can be known to some unit and still have no stored picture, so this case is
    // answered separately from an unknown digest.
    if (!found) {
        refuse(response, 404, missing, who, false);
        return false;
    }
    return true;
}

// Reads an act's photo folder and links, but not the pictures themselves. `found` is deliberately
// not passed on: an act without a stored folder is no error and simply has no photos. Failures are
// answered as a page, not as JSON.
bool WebApp::actPhotosOf(const StoredAct& act, httplib::Response& response, const SignedIn& who,
                         StoredActPhotos& out)
{
    QString error;
    ActStore* store = m_directorate.store(error);
    bool found = false;
    if (!store || !store->actPhotos(act.id, out.folder, out.links, found)) {
        failed(response, store ? store->error() : error, &who, false);
        return false;
    }
    return true;
}

void WebApp::installActPages(httplib::Server& server)
{
    // A picture of an act's defect and its thumbnail, by the digest of its file: an address
    // that names its content, so a browser keeps it as long as it likes (for this account).
    const auto picture = [this](const httplib::Request& request, httplib::Response& response,
                                bool thumbnail) {
        const std::optional<SignedIn> who = requireSession(request, response);
        PhotoBlob photo;
        // The order matters: without a session the first operand ends the condition, and *who is
        // not touched.
        if (!who || !photoAsked(request, response, *who, thumbnail, photo)) {
            return;
        }
        // The same flag was given to the store, so the field chosen here is the one that was asked
        // for.
        const QByteArray& bytes = thumbnail ? photo.thumbnail : photo.picture;
        // 31536000 seconds are 365 days. "private" keeps shared caches from storing a picture
        // whose access depends on the account.
        response.set_header("Cache-Control", "private, max-age=31536000, immutable");
        response.set_content(bytes.constData(), static_cast<size_t>(bytes.size()), "image/jpeg");
    };
    server.Get(R"(/photos/([0-9a-f]{64}))",
               [picture](const httplib::Request& request, httplib::Response& response) {
                   picture(request, response, false);
               });
    server.Get(R"(/photos/([0-9a-f]{64})/thumb)",
               [picture](const httplib::Request& request, httplib::Response& response) {
                   picture(request, response, true);
               });

    server.Get(R"(/api/acts/(\d{1,18}))",
               [this](const httplib::Request& request, httplib::Response& response) {
                   const std::optional<SignedIn> who = requireSession(request, response);
                   StoredAct act;
                   if (!who || !actAsked(request, response, *who, true, act)) {
                       return;
                   }
                   // The act is on record but its file could not be read, so there is no content
                   // to write: 422 rather than 404. The HTML page below shows the same error
                   // within the page instead.
                   if (!act.error.isNull()) {
                       sendJsonError(response, 422,
                                     QStringLiteral("Файл акта не читается: %1").arg(act.error));
                       return;
                   }
                   QByteArray json;
                   JsonStream stream(json);
                   WriteActJson(stream, act.content, PhraseTable::fromCaptionData(), today());
                   // The stream may still hold text of its own, so it is flushed before `json` is
                   // sent.
                   stream.flush();
                   sendJson(response, 200, json);
               });

    server.Get(R"(/acts/(\d{1,18}))", [this](const httplib::Request& request,
                                             httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        StoredAct act;
        if (!who || !actAsked(request, response, *who, false, act)) {
            return;
        }
        const ActHeader& h = act.content.header;
        PageData data;
        // The act's texts are kept in Windows-1251 and are converted on their way to the page,
        // here and in the rows below.
        data.set("title", text(QStringLiteral("Акт от %1, околоток %2")
                                   .arg(fromCp1251(h.InspectionDate), fromCp1251(h.SectionNo))));
        data.set("unit", text(act.unit));
        data.set("path", text(act.path));
        const QString base = QStringLiteral("/acts/%1").arg(act.id);
        data.set("docxLink", text(base + QStringLiteral(".docx")));
        data.set("pdfLink", text(base + QStringLiteral(".pdf")));
        PageData header = PageData::type::list;
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            const QString value = fromCp1251(h.field(i));
            // Empty fields get no line, so the list can be shorter than the table of labels.
            if (value.isEmpty()) {
                continue;
            }
            PageData item;
            item.set("label", kHeaderLabels[i]);
            item.set("value", text(value));
            header.push_back(item);
        }
        // An act whose file cannot be read still has its page, with the error as the last line of
        // the header.
        if (!act.error.isNull()) {
            PageData item;
            item.set("label", "Файл не читается");
            item.set("value", text(act.error));
            header.push_back(item);
        }
        data.set("header", header);
        DayNumber inspection = 0;
        // The result is not checked: an act whose date does not parse still gets its page.
        tryParseShortDate(QByteArrayView(h.InspectionDate), inspection);
        StoredActPhotos photos;
        if (!actPhotosOf(act, response, *who, photos)) {
            return;
        }
        // Each defect's pictures in the order of the act document's appendix.
        std::vector<PageData> photosOf(act.content.entries.size(), PageData::type::list);
        for (const PhotoLink& link : photos.links) {
            // The position is the index of the defect, counted from 0. Links tied to no defect of
            // this act are skipped, which also keeps the index below within the vector.
            if (link.kind != PhotoLink::Linked || link.position < 0 ||
                std::size_t(link.position) >= photosOf.size()) {
                continue;
            }
            PageData item;
            item.set("caption", text(photoCaption(link)));
            // A picture that was not prepared has a caption with the reason but no addresses to
            // link to.
            if (!link.digest.isEmpty()) {
                // toHex() gives lower-case digits, which is what the picture routes accept.
                const QString address =
                    QStringLiteral("/photos/") + QString::fromLatin1(link.digest.toHex());
                item.set("full", text(address));
                item.set("thumb", text(address + QStringLiteral("/thumb")));
            }
            photosOf[std::size_t(link.position)].push_back(item);
        }
        const PhraseTable& phrases = PhraseTable::fromCaptionData();
        PageData entries = PageData::type::list;
        int number = 0;
        for (const DefectEntry& e : act.content.entries) {
            PageData item;
            // Must come before the next line: `number` is still the index from 0 here and is
            // raised there to the number shown. The first defect takes photosOf[0] and is shown as
            // 1.
            item.set("photos", photosOf[std::size_t(number)]);
            // The qualified name is needed because the local variable hides the function of the
            // same name.
            item.set("number", server::number(++number));
            item.set("station", text(fromCp1251(e.Station)));
            item.set("place", text(fromCp1251(e.Place)));
            item.set("text", text(fromCp1251(DefectText(e, phrases))));
            item.set("deadline", text(fromCp1251(DeadlineText(e, inspection))));
            item.set("responsible", text(fromCp1251(ResponsibleLabel(e))));
            item.set("eliminated", text(fromCp1251(EliminationText(e))));
            item.set("state", stateClass(ClassifyEntry(e, inspection, today())));
            entries.push_back(item);
        }
        data.set("entries", entries);
        sendPage(response, 200, "act", QStringLiteral("Акт"), data, &*who);
    });

    // Makes the act's document as a download. The checks and all reading from the database come
    // first, so that building works from memory alone.
    const auto document = [this](const httplib::Request& request, httplib::Response& response,
                                 bool pdf) {
        const std::optional<SignedIn> who = requireSession(request, response);
        StoredAct act;
        if (!who || !actAsked(request, response, *who, false, act)) {
            return;
        }
        StoredActPhotos photos;
        if (!actPhotosOf(act, response, *who, photos)) {
            return;
        }
        // The prepared pictures are read here, on the thread that holds the connection.
        QString error;
        ActStore* store = m_directorate.store(error);
        for (const PhotoLink& link : photos.links) {
            // Each digest is read once, however many links share it.
            if (link.kind != PhotoLink::Linked || link.digest.isEmpty() ||
                photos.pictures.count(link.digest)) {
                continue;
            }
            PhotoBlob blob;
            bool found = false;
            // False asks for the full picture, not the thumbnail.
            if (!store || !store->photoBlob(link.digest, false, blob, found)) {
                failed(response, store ? store->error() : error, &*who, false);
                return;
            }
            // A picture missing from the store does not stop the document: it stays out of the
            // map, and the appendix reports it as a problem when the builder asks for it.
            if (found) {
                photos.pictures.emplace(link.digest, std::move(blob));
            }
        }
        QByteArray bytes;
        QString message;
        // The message is meant for the user: the act cannot be read, the check refused it, or the
        // building itself failed.
        if (!ActDocumentBytes(act, photos, pdf, bytes, message)) {
            sendError(response, 422, message, &*who);
            return;
        }
        // Made of the act's number alone, such as act-15.pdf, so the name needs no escaping inside
        // the quoted header.
        const std::string name =
            QStringLiteral("act-%1.%2").arg(act.id).arg(pdf ? u"pdf" : u"docx").toStdString();
        response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
        // The document is built anew for each request, and the browser is told to keep no copy
        // that could differ from the stored act.
        response.set_header("Cache-Control", "no-store");
        response.set_content(
            bytes.constData(), static_cast<size_t>(bytes.size()),
            pdf ? "application/pdf"
                : "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    };
    // The route's pattern must match the whole path, so /acts/15.docx does not fall to the act's
    // page, whose pattern ends after the digits.
    server.Get(R"(/acts/(\d{1,18})\.docx)",
               [document](const httplib::Request& request, httplib::Response& response) {
                   document(request, response, false);
               });
    server.Get(R"(/acts/(\d{1,18})\.pdf)",
               [document](const httplib::Request& request, httplib::Response& response) {
                   document(request, response, true);
               });
}

} // namespace dorvant::server
