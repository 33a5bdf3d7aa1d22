#pragma once

// The parts of the .docx package, each made in a file of its own; DocxWriter.cpp packs them.
#include "common/text/XmlWriter.h"
#include "editor/word/DocumentModel.h"

#include <QByteArray>

#include <memory>

namespace dorvant::docx {

// Starts the root element `name`, which declares the w: namespace.
void Root(XmlWriter& x, const char* name);

long twips(double points);
long halfPoints(double points);

// The relationship and the part name of the `number`th picture (from 1), in document order.
QByteArray PictureRelationshipId(int number);
QByteArray PicturePartName(int number, const Picture& picture);

class BodyWriter;

// The document part made a piece at a time (a paragraph, a table's head, one row, a table's
// end, the close), so that it can be compressed as it is made instead of held whole.
class DocumentPart
{
public:
    DocumentPart(const DocumentModel& document, QByteArray& out);
    ~DocumentPart();

    XmlWriter& xml() { return m_x; }

    // Writes the next piece; false once the part is complete.
    bool next();

private:
    const DocumentModel& m_document;
    XmlWriter m_x;
    std::unique_ptr<BodyWriter> m_body;
    size_t m_block = 0;
    bool m_inTable = false;
    size_t m_row = 0;
    bool m_finished = false;
};

// word/styles.xml: the defaults the builders assume.
QByteArray StylesXml();
// word/settings.xml.
extern const char* const kSettingsXml;

} // namespace dorvant::docx
