/*
 * Packs the document and its side parts into a zip archive in memory with libzip, then hands the
 * bytes on to be saved. WriteDocx calls DocxPackage, which registers the parts as sources; the
 * data is read and compressed when the archive is closed. At that point libzip calls streamPart,
 * which has a DocumentPart write just enough markup for each read. The sources must therefore stay
 * alive until the close, and pictures are numbered here in the same order as in the body.
 */
#include "editor/word/DocxWriter.h"

#include "common/platform/AtomicSave.h"
#include "editor/word/DocxParts.h"

#include <QDir>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace dorvant {

using docx::DocumentPart;
using docx::PicturePartName;
using docx::PictureRelationshipId;

namespace {

// libzip's source for the document part: it asks for the bytes as it compresses them.
struct StreamedPart
{
    // A reference, so the model has to outlive the archive.
    const DocumentModel& document;
    // The part's XmlWriter writes into this buffer, so it is declared first and destroyed last.
    QByteArray buffer;
    // Exists between the open and close commands.
    std::unique_ptr<DocumentPart> part;
};

// The callback answers libzip's commands. For a read it returns the number of bytes delivered,
// where 0 means the end of the data.
zip_int64_t streamPart(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& s = *static_cast<StreamedPart*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Each open starts over with an empty buffer and a new part, so a second pass yields the
        // document from its beginning.
        s.buffer = QByteArray();
        s.buffer.reserve(1 << 16);
        s.part = std::make_unique<DocumentPart>(s.document, s.buffer);
        return 0;
    case ZIP_SOURCE_READ: {
        XmlWriter& x = s.part->xml();
        // The cap of 1 GiB keeps the length within qsizetype even where that has 32 bits.
        const auto wanted = static_cast<qsizetype>(std::min<zip_uint64_t>(length, 1 << 30));
        // Pieces are added until the request is covered or the part is complete. The last may
        // overshoot: with 8192 wanted, 8000 waiting and a piece of 500, 8192 bytes go out and 308
        // wait for the next read.
        while (x.size() < wanted && s.part->next()) {
        }
        const qsizetype count = std::min(wanted, x.size());
        std::memcpy(data, x.data(), static_cast<size_t>(count));
        x.take(count);
        return count;
    }
    case ZIP_SOURCE_CLOSE:
        s.part.reset();
        return 0;
    case ZIP_SOURCE_STAT:
        // No field is marked valid, since the size is not known before the part has been made.
        zip_stat_init(static_cast<zip_stat_t*>(data));
        return sizeof(zip_stat_t);
    case ZIP_SOURCE_ERROR: {
        // Making the part cannot fail; libzip asks only after a command returned -1.
        auto* codes = static_cast<int*>(data);
        // libzip expects two ints: its own error code, then the system's.
        codes[0] = ZIP_ER_INTERNAL;
        codes[1] = 0;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_FREE:
        // Nothing to free: the state is a local of DocxPackage.
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list of supported commands ends with -1. Seeking is not among them, so the part is
        // read from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

// DocxPackage inserts the picture types in front of the first "<Default ", so that text must stay
// in here.
const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
    R"(</Types>)";

// Leads a reader from the package to the main document part.
const char* kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// rId1 and rId2 are taken here, which is why PictureRelationshipId starts at rId3. Pictures are
// inserted before the closing tag.
const char* kDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
    R"(</Relationships>)";

struct ZipSourceDeleter
{
    // Drops one reference; the source goes away with its last.
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

QString zipErrorText(zip_error_t* error)
{
    // The text is copied into the QString, so the error may be finished afterwards.
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

// The same markup as in the package, but held whole in memory.
QByteArray DocumentXml(const DocumentModel& document)
{
    QByteArray out;
    DocumentPart part(document, out);
    while (part.next()) {
    }
    return out;
}

bool DocxPackage(const DocumentModel& document, QByteArray& package, QString& error)
{
    // The parts must outlive the archive: libzip reads them when it is closed.
    // The document part, by far the largest, is made while it is compressed (null here).
    const std::vector<const Picture*> pictures = document.pictures();
    QByteArray contentTypes(kContentTypes);
    QByteArray documentRels(kDocumentRels);
    if (!pictures.empty()) {
        const QByteArray defaults = R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)"
                                    R"(<Default Extension="png" ContentType="image/png"/>)";
        // Both types are declared as soon as there is any picture, whichever kinds occur.
        contentTypes.insert(contentTypes.indexOf("<Default "), defaults);
        QByteArray relationships;
        // Numbers run from 1 as in BodyWriter, hence the i - 1. The target media/image1.png is
        // relative to word/, while the part name further down spells that folder out.
        for (int i = 1; i <= static_cast<int>(pictures.size()); ++i) {
            relationships +=
                R"(<Relationship Id=")" + PictureRelationshipId(i) +
                R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target=")" +
                PicturePartName(i, *pictures[i - 1]) + R"("/>)";
        }
        documentRels.insert(documentRels.indexOf("</Relationships>"), relationships);
    }
    std::vector<std::pair<QByteArray, QByteArray>> parts{
        {"[Content_Types].xml", contentTypes},
        {"_rels/.rels", QByteArray(kPackageRels)},
        {"word/document.xml", QByteArray()},
        {"word/_rels/document.xml.rels", documentRels},
        {"word/styles.xml", docx::StylesXml()},
        {"word/settings.xml", QByteArray(docx::kSettingsXml)},
    };
    for (int i = 1; i <= static_cast<int>(pictures.size()); ++i) {
        // Shared, not copied: the model holds the bytes until the package is made.
        parts.emplace_back("word/" + PicturePartName(i, *pictures[i - 1]), pictures[i - 1]->bytes);
    }
    // Has to live until zip_close, which is when streamPart uses it.
    StreamedPart documentPart{document, QByteArray(), nullptr};

    zip_error_t zerr;
    zip_error_init(&zerr);
    // An empty memory source that the archive is written into.
    std::unique_ptr<zip_source_t, ZipSourceDeleter> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &zerr));
    if (!buffer) {
        error = zipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    // If this fails, the source is still ours and the unique_ptr frees it.
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zerr);
    if (!archive) {
        error = zipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    // The extra reference leaves one for the archive and one for the unique_ptr, so the finished
    // bytes can be read after the close.
    zip_source_keep(buffer.get()); // the archive would free it on close

    for (const auto& [name, data] : parts) {
        // Null, as opposed to merely empty, marks the streamed part, so the data of the other
        // parts must not be null.
        zip_source_t* src = data.isNull()
                                ? zip_source_function(archive, streamPart, &documentPart)
                                : zip_source_buffer(archive, data.constData(),
                                                    static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index =
            src ? zip_file_add(archive, name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && src) {
            zip_source_free(src); // still ours: the archive did not take it
        }
        // The fastest level: the XML of a long act is large and repetitive anyway. Pictures
        // are compressed already.
        const bool picture = name.startsWith("word/media/");
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  picture ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                  picture ? 0 : 1) < 0) {
            error = QString::fromLocal8Bit(zip_strerror(archive));
            // Drops the archive without writing it, along with its reference to the buffer.
            zip_discard(archive);
            return false;
        }
    }
    // The compression happens here, so errors from reading the parts surface here too. A failed
    // close leaves the archive open, and it must be discarded.
    if (zip_close(archive) < 0) {
        error = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }

    zip_stat_t st;
    // The buffer now holds the complete zip, and its size tells how much room the package needs.
    if (zip_source_open(buffer.get()) < 0 || zip_source_stat(buffer.get(), &st) < 0) {
        error = zipErrorText(zip_source_error(buffer.get()));
        return false;
    }
    package.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t read = zip_source_read(buffer.get(), package.data(), st.size);
    zip_source_close(buffer.get());
    // Fewer bytes than announced count as failure. After a false return the package's contents are
    // not to be used.
    if (read != static_cast<zip_int64_t>(st.size)) {
        error = zipErrorText(zip_source_error(buffer.get()));
        return false;
    }
    return true;
}

bool WriteDocx(const DocumentModel& document, const QString& path, QString& error)
{
    // Native separators are for the message; the file is saved under the path as given.
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray package;
    QString reason;
    if (!DocxPackage(document, package, reason)) {
        // Both values go into one arg call, so a "%2" within the path is not taken for a
        // placeholder.
        error = QStringLiteral("Не удалось составить документ «%1»: %2").arg(shown, reason);
        return false;
    }
    // Reached only with a complete package, so a failure while building it leaves an existing file
    // as it was.
    return SaveWholeFile(path, package, error);
}

} // namespace dorvant
