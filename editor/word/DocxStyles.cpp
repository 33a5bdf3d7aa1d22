/*
 * Supplies the styles and settings parts that stand beside the document part. The body writer
 * leans on them: a paragraph without properties, or a table that sets only its side margins, takes
 * the rest from the defaults here, so changing one changes documents whose body markup stays the
 * same.
 */
#include "editor/word/DocxParts.h"

namespace dorvant::docx {

QByteArray StylesXml()
{
    QByteArray out;
    XmlWriter x(out);
    Root(x, "w:styles");
    // Single line spacing and no space after paragraphs: the defaults the builders assume.
    x.start("w:docDefaults");
    x.start("w:rPrDefault");
    x.start("w:rPr");
    x.empty("w:rFonts");
    // Runs in the body name just the ascii and hAnsi fonts; the other two kinds of text fall back
    // to this default.
    for (const char* name : {"w:ascii", "w:eastAsia", "w:hAnsi", "w:cs"}) {
        x.attribute(name, DefaultFontName);
    }
    x.empty("w:sz");
    // In half points, so a size of 12 would be written as 24.
    x.attribute("w:val", halfPoints(DefaultFontSize));
    x.empty("w:szCs");
    x.attribute("w:val", halfPoints(DefaultFontSize));
    x.empty("w:lang");
    x.attribute("w:val", "ru-RU");
    x.attribute("w:eastAsia", "ru-RU");
    x.attribute("w:bidi", "ar-SA");
    x.end();
    x.end();
    x.start("w:pPrDefault");
    x.start("w:pPr");
    x.empty("w:spacing");
    x.attribute("w:after", "0");
    // With the rule auto the value counts 240ths of a line, so 240 is exactly one line.
    x.attribute("w:line", "240");
    x.attribute("w:lineRule", "auto");
    x.end();
    x.end();
    x.end(); // docDefaults

    x.start("w:style");
    x.attribute("w:type", "paragraph");
    // The default flag makes this style apply to the body's paragraphs, none of which names a
    // style.
    x.attribute("w:default", "1");
    x.attribute("w:styleId", "Normal");
    x.empty("w:name");
    x.attribute("w:val", "Normal");
    x.empty("w:qFormat");
    x.end();

    x.start("w:style");
    x.attribute("w:type", "table");
    // Likewise for tables: tableStart writes no style name.
    x.attribute("w:default", "1");
    x.attribute("w:styleId", "TableNormal");
    x.empty("w:name");
    x.attribute("w:val", "Normal Table");
    x.empty("w:uiPriority");
    x.attribute("w:val", "99");
    x.empty("w:semiHidden");
    x.start("w:tblPr");
    x.empty("w:tblInd");
    x.attribute("w:w", "0");
    x.attribute("w:type", "dxa");
    x.start("w:tblCellMar");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) {
        // Index 2 is the first letter after "w:", so l and r pick left and right, and top and
        // bottom get 0. A table's own paddings override the sides.
        const bool sideways = side[2] == 'l' || side[2] == 'r';
        x.empty(side);
        x.attribute("w:w", sideways ? twips(DefaultCellPadding) : 0);
        x.attribute("w:type", "dxa");
    }
    x.end();
    x.end();
    x.end(); // style

    x.end(); // styles
    x.finish();
    return out;
}

// Current layout rules: a table's border stands at its indent, as the renderer draws it.
const char* const kSettingsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:defaultTabStop w:val="708"/><w:compat>)"
    R"(<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>)"
    R"(</w:compat></w:settings>)";

} // namespace dorvant::docx
