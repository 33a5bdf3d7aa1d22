/*
 * Turns a defect entry into the words a search compares, and works out an act's inspection day and
 * its count of late eliminations. EntrySearchText joins the entry's texts as CP1251 bytes and
 * normalises them, and StemSearchWords reduces such words to stems. Fts5WordsQuery sends the
 * sought text through the same normalising and stemming, so both sides meet in one form. The
 * stemmer and the two text caches are kept per thread, while the phrase table is built once for
 * all threads.
 */
#include "editor/database/SearchText.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"

#include <algorithm>

#include <QStringList>

#include <libstemmer.h>

#include <QHash>

#include <functional>
#include <memory>

namespace dorvant {

namespace {

// A stemmer holds its own buffers: one per thread.
sb_stemmer* russianStemmer()
{
    struct Deleter
    {
        void operator()(sb_stemmer* s) const { sb_stemmer_delete(s); }
    };
    thread_local const std::unique_ptr<sb_stemmer, Deleter> stemmer(
        sb_stemmer_new("russian", "UTF_8"));
    return stemmer.get();
}

} // namespace

QString NormalizeSearchText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            // The space is added when the next word starts, not when one ends, so none leads or
            // trails: "Км 12, ПК-3" gives "км 12 пк 3".
            if (!inWord && !out.isEmpty()) {
                out += QLatin1Char(' ');
            }
            inWord = true;
            const QChar lower = c.toLower();
            out += lower == QChar(0x0451) ? QChar(0x0435) : lower; // ё -> е
        } else {
            inWord = false;
        }
    }
    return out;
}

namespace {

// Entries repeat their texts (a catalogue's phrases, a unit's places, stations and people):
// each distinct text is normalised and stemmed once, within a bound.
QString remembered(QHash<QByteArray, QString>& cache, const QByteArray& key,
                   const std::function<QString()>& make)
{
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return *found;
    }
    // At 65536 texts the whole cache is dropped, which costs only repeated work. The key must
    // therefore determine the result completely, and each kind of result needs its own cache.
    if (cache.size() >= 65536) {
        cache.clear();
    }
    return *cache.insert(key, make());
}

// Each word of UTF-8 text stemmed, the words split and joined in UTF-8.
QString stemWords(const QByteArray& utf8)
{
    sb_stemmer* stemmer = russianStemmer();
    QByteArray out;
    out.reserve(utf8.size());
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = utf8.indexOf(' ', start);
        if (end < 0) {
            end = utf8.size();
        }
        if (end > start) {
            // The stem lies in the stemmer's own buffer, which the next call overwrites, so it is
            // appended to the output at once.
            const sb_symbol* stem = sb_stemmer_stem(
                stemmer, reinterpret_cast<const sb_symbol*>(utf8.constData() + start),
                int(end - start));
            if (!out.isEmpty()) {
                out += ' ';
            }
            if (stem) {
                out.append(reinterpret_cast<const char*>(stem), sb_stemmer_length(stemmer));
            } else {
                // Without a stem the word is kept as it was, not lost.
                out.append(utf8.constData() + start, end - start);
            }
        }
        start = end + 1;
    }
    return QString::fromUtf8(out);
}

} // namespace

QString EntrySearchText(const DefectEntry& entry)
{
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    thread_local QHash<QByteArray, QString> cache;
    QByteArray text = DefectText(entry, phrases);
    for (const QByteArray& part :
         {entry.Place.text(), entry.Station.text(), ResponsibleLabel(entry)}) {
        // The space keeps the last word of one field from merging with the first of the next.
        text += ' ';
        text += part;
    }
    return remembered(cache, text, [&] { return NormalizeSearchText(fromCp1251(text)); });
}

QString StemSearchWords(const QString& normalized)
{
    thread_local QHash<QByteArray, QString> cache;
    const QByteArray utf8 = normalized.toUtf8();
    return remembered(cache, utf8, [&] { return stemWords(utf8); });
}

QString Fts5WordsQuery(const QString& normalized)
{
    QStringList words;
    for (QString word : StemSearchWords(NormalizeSearchText(normalized))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // FTS5 joins quoted words separated by spaces with an implicit AND: "рельсов 12" becomes
        // "рельс" "12", and an entry must hold both.
        words << QLatin1Char('"') + word.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                     QLatin1Char('"');
    }
    return words.join(QLatin1Char(' '));
}

DayNumber InspectionDay(const ActHeader& header)
{
    DayNumber day = 0;
    return tryParseShortDate(fromCp1251(header.InspectionDate), day) ? day : 0;
}

qint64 LateEntries(const ActHeader& header, const EntryList& entries)
{
    const DayNumber inspection = InspectionDay(header);
    // An EliminationDate of 0 means not yet eliminated, so such entries are not counted, however
    // old their deadline.
    return std::count_if(entries.begin(), entries.end(), [&](const DefectEntry& e) {
        // Today plays no part for an eliminated entry.
        return e.EliminationDate != 0 &&
               ClassifyEntry(e, inspection, e.EliminationDate) == EntryStatus::DoneLate;
    });
}

} // namespace dorvant
