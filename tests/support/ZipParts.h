#pragma once

// The parts of a written zip package (.xlsx, .docx) by name, and the numbers of a spreadsheet
// read as a strict reader reads them.
#include "tests/support/DocxText.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

namespace zip_parts {

// Every part by name; empty when the package cannot be opened.
inline QMap<QString, QByteArray> parts(const QString& path)
{
    QMap<QString, QByteArray> all;
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        return all;
    }
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        names << QString::fromUtf8(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    }
    zip_close(z);
    for (const QString& name : names) {
        all.insert(name, docx_text::zipEntry(path, name.toUtf8().constData()));
    }
    return all;
}

struct NumberCheck
{
    int checked = 0;
    QStringList bad; // "part: element attribute=value"
};

// The attributes that the spreadsheet format types as numbers (xsd:double or an integer), and
// the values of number cells: each must read as a number in the C locale, as openpyxl and
// Excel read them ("0,7" is refused).
inline NumberCheck spreadsheetNumbers(const QMap<QString, QByteArray>& package)
{
    static const QRegularExpression number(
        QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$"));
    static const QMap<QString, QStringList> numeric = {
        {QStringLiteral("pageMargins"),
         {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"),
          QStringLiteral("bottom"), QStringLiteral("header"), QStringLiteral("footer")}},
        {QStringLiteral("col"),
         {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("width")}},
        {QStringLiteral("sheetFormatPr"),
         {QStringLiteral("defaultRowHeight"), QStringLiteral("baseColWidth")}},
        {QStringLiteral("row"), {QStringLiteral("ht")}},
        {QStringLiteral("pane"), {QStringLiteral("xSplit"), QStringLiteral("ySplit")}},
        {QStringLiteral("pageSetup"),
         {QStringLiteral("fitToWidth"), QStringLiteral("fitToHeight")}},
        {QStringLiteral("sz"), {QStringLiteral("val")}},
    };
    NumberCheck check;
    const auto see = [&](const QString& part, const QString& what, const QString& value) {
        ++check.checked;
        if (!number.match(value).hasMatch()) {
            check.bad << part + QStringLiteral(": ") + what + QLatin1Char('=') + value;
        }
    };
    for (auto it = package.begin(); it != package.end(); ++it) {
        if (!it.key().endsWith(QLatin1String(".xml"))) {
            continue;
        }
        QXmlStreamReader xml(it.value());
        bool numberCell = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) {
                continue;
            }
            const QString name = xml.name().toString();
            for (const QString& attribute : numeric.value(name)) {
                if (xml.attributes().hasAttribute(attribute)) {
                    see(it.key(), name + QLatin1Char(' ') + attribute,
                        xml.attributes().value(attribute).toString());
                }
            }
            if (name == QLatin1String("c")) {
                const auto type = xml.attributes().value(QStringLiteral("t"));
                numberCell = type.isEmpty() || type == QLatin1String("n");
            } else if (name == QLatin1String("v") && numberCell) {
                see(it.key(), QStringLiteral("v"), xml.readElementText());
            }
        }
        if (xml.hasError()) {
            check.bad << it.key() + QStringLiteral(": ") + xml.errorString();
        }
    }
    return check;
}

} // namespace zip_parts
