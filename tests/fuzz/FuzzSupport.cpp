/*
 * Carries acts through their two stored forms, file bytes and JSON text, and compares what comes
 * back with what went in. A harness takes savedForm as the expected value, sends an act through
 * viaActBytes or viaActJson and hands both to requireSameAct, which prints the fields that differ
 * before it aborts. Failed conditions end in broken(), which also names the replayed input;
 * setReplayedInput must have stored that path before the harness runs, in a buffer shared by the
 * whole process.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "common/text/CountedString.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActJson.h"

#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

namespace dorvant::fuzz {

namespace {

constexpr int kHeaderCapacity = 250;

// Built on the first call and kept for the life of the process, so repeated runs do not build the
// table again.
const PhraseTable& phrases()
{
    static const PhraseTable table = PhraseTable::fromCaptionData();
    return table;
}

// Prints a field that differs, as hex (the texts are Windows-1251).
void report(const char* field, const QByteArray& got, const QByteArray& expected)
{
    if (got != expected) {
        std::fprintf(stderr, "  %s: got %s, expected %s\n", field, got.toHex(' ').constData(),
                     expected.toHex(' ').constData());
    }
}

} // namespace

namespace {
// A fixed buffer: a sanitizer's last words may read it from inside a failed allocation.
char g_replayedInput[4096] = "";
} // namespace

void setReplayedInput(const char* path)
{
    // The path is copied, so the caller's string may be a temporary. A path over 4095 bytes is cut
    // and still ends in a zero byte.
    std::snprintf(g_replayedInput, sizeof g_replayedInput, "%s", path);
}

const char* replayedInput()
{
    return g_replayedInput;
}

void broken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: broken invariant: %s\n", file, line, condition);
    if (g_replayedInput[0] != '\0') {
        std::fprintf(stderr, "input: %s\n", g_replayedInput);
    }
    // abort() need not flush stdio, so the message is pushed out before it.
    std::fflush(stderr);
    std::abort();
}

DayNumber fixedToday()
{
    return dayNumber(QDate(2024, 3, 15));
}

ActContent savedForm(const ActContent& act)
{
    ActContent saved = act;
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        saved.header.field(i) = cutTo(saved.header.field(i), kHeaderCapacity);
    }
    for (DefectEntry& entry : saved.entries) {
        if (!usesFreeText(entry.PhraseCode)) {
            entry.FreeText = QByteArray();
        }
        if (!usesResponsibleText(entry.ResponsibleIndex)) {
            entry.ResponsibleText = QByteArray();
        }
    }
    return saved;
}

ActContent viaActBytes(const ActContent& act)
{
    const QByteArray bytes = WriteActBytes(act.header, act.entries);
    ActContent back;
    QString error;
    DORVANT_FUZZ_REQUIRE(ReadActBytes(bytes, QStringLiteral("written.cod"), back, error));
    DORVANT_FUZZ_REQUIRE(error.isEmpty());
    // The file is stable from the first save on.
    DORVANT_FUZZ_REQUIRE(WriteActBytes(back.header, back.entries) == bytes);
    return back;
}

ActContent viaActJson(const ActContent& act)
{
    // Goes through real JSON text, not just the object, so that escaping and parsing are exercised
    // too. The fixed day keeps the output independent of when the test runs.
    const QByteArray json =
        QJsonDocument(ActToJson(act, phrases(), fixedToday())).toJson(QJsonDocument::Indented);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    DORVANT_FUZZ_REQUIRE(parseError.error == QJsonParseError::NoError);
    DORVANT_FUZZ_REQUIRE(document.isObject());
    ActContent back;
    QString error;
    DORVANT_FUZZ_REQUIRE(ActFromJson(document.object(), back, error));
    return back;
}

void requireSameAct(const ActContent& got, const ActContent& expected)
{
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        report(ActHeader::fieldName(i), got.header.field(i), expected.header.field(i));
    }
    DORVANT_FUZZ_REQUIRE(got.header == expected.header);
    // Must come before the loop, which uses the index of one list to read the other.
    DORVANT_FUZZ_REQUIRE(got.entries.size() == expected.entries.size());
    for (std::size_t i = 0; i < got.entries.size(); ++i) {
        const DefectEntry& a = got.entries[i];
        const DefectEntry& b = expected.entries[i];
        if (a == b) {
            continue;
        }
        // Entries are numbered from one here: index 0 prints as "entry 1".
        std::fprintf(stderr, "entry %zu differs:\n", i + 1);
        report("Place", a.Place, b.Place);
        report("PhraseCode", QByteArray::number(a.PhraseCode), QByteArray::number(b.PhraseCode));
        report("FreeText", a.FreeText, b.FreeText);
        report("Deadline", QByteArray::number(a.Deadline), QByteArray::number(b.Deadline));
        report("ResponsibleIndex", QByteArray::number(a.ResponsibleIndex),
               QByteArray::number(b.ResponsibleIndex));
        report("ResponsibleText", a.ResponsibleText, b.ResponsibleText);
        report("EliminationDate", QByteArray::number(a.EliminationDate),
               QByteArray::number(b.EliminationDate));
        report("Station", a.Station, b.Station);
        report("SectionNo", a.SectionNo, b.SectionNo);
    }
    // The loop above only prints; this comparison is what aborts, once all differing entries are
    // on stderr.
    DORVANT_FUZZ_REQUIRE(got.entries == expected.entries);
}

} // namespace dorvant::fuzz
