#include "editor/storage/ActJson.h"

#include "common/platform/SystemError.h"
#include "common/text/BinaryIO.h"
#include "common/text/Cp1251.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <cstring>

namespace dorvant {

namespace {

// A quick reader for the JSON that `convert` and `show --json` write: one pass over the
// text in pieces, straight into the act. It knows only the plain form of that JSON (known
// keys, each once; whole numbers; scalar values). Anything else, and every mistake, it
// leaves to the reader of the whole document, which has the messages that name the fault.

constexpr qint64 kPiece = 1 << 20;

enum class Step
{
    Done,
    More, // the text ends within the value: read on and try again
    Bad
};

// The bytes a string copies as they are: printable ASCII but the quote and the backslash.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}();

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

class Scanner
{
public:
    Scanner(const char* begin, const char* end, QByteArray& scratch)
        : p(begin), m_end(end), m_scratch(scratch)
    {
    }

    const char* p;

    Step space()
    {
        while (p != m_end && isSpace(*p)) {
            ++p;
        }
        return p != m_end ? Step::Done : Step::More;
    }

    // The next character after blanks; the caller checks it.
    Step peek(char& c)
    {
        const Step step = space();
        if (step == Step::Done) {
            c = *p;
        }
        return step;
    }

    Step expect(char c)
    {
        const Step step = space();
        if (step != Step::Done) {
            return step;
        }
        if (*p != c) {
            return Step::Bad;
        }
        ++p;
        return Step::Done;
    }

    // A key without escapes, then its colon.
    Step key(QByteArrayView& name)
    {
        if (const Step step = expect('"'); step != Step::Done) {
            return step;
        }
        const char* start = p;
        while (p != m_end && *p != '"') {
            if (*p == '\\' || static_cast<unsigned char>(*p) < 0x20) {
                return Step::Bad;
            }
            ++p;
        }
        if (p == m_end) {
            return Step::More;
        }
        name = QByteArrayView(start, p - start);
        ++p;
        return expect(':');
    }

    // A string as Windows-1251, as toCp1251 gives it: "?" for a character the code page
    // cannot hold. The view lasts until the next text. Without `out` the string is only
    // checked (a text that is not read back).
    Step text(QByteArrayView* out)
    {
        if (const Step step = expect('"'); step != Step::Done) {
            return step;
        }
        // Every character takes at least one byte of the text, so this is room enough.
        if (out != nullptr && m_scratch.size() < m_end - p) {
            m_scratch.resize(m_end - p);
        }
        char* const start = m_scratch.data();
        char* dest = start;
        while (true) {
            const char* plain = p;
            while (p != m_end && kPlain[static_cast<unsigned char>(*p)]) {
                ++p;
            }
            if (out != nullptr) {
                std::memcpy(dest, plain, static_cast<size_t>(p - plain));
                dest += p - plain;
            }
            if (p == m_end) {
                return Step::More;
            }
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                ++p;
                if (out != nullptr) {
                    *out = QByteArrayView(start, dest - start);
                }
                return Step::Done;
            }
            if (c < 0x20) {
                return Step::Bad;
            }
            char32_t code = 0;
            const Step step = c == '\\' ? escape(code) : utf8(code);
            if (step != Step::Done) {
                return step;
            }
            if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) {
                return Step::Bad; // left to the whole reader
            }
            if (out != nullptr) {
                const int byte = code > 0xFFFF ? -1 : cp1251OfUnicode(static_cast<char16_t>(code));
                *dest++ = byte < 0 ? '?' : static_cast<char>(byte);
            }
        }
    }

    // A whole number as JSON writes it plainly: no fraction, no exponent, no leading zero.
    Step integer(qint64& value, bool& isNumber)
    {
        isNumber = false;
        const char* start = p;
        bool negative = false;
        if (p != m_end && *p == '-') {
            negative = true;
            ++p;
        }
        const char* digits = p;
        qint64 number = 0;
        while (p != m_end && *p >= '0' && *p <= '9') {
            if (p - digits >= 15) {
                return Step::Bad;
            }
            number = number * 10 + (*p - '0');
            ++p;
        }
        if (p == m_end) {
            return Step::More;
        }
        if (p == digits) {
            p = start;
            return Step::Done; // not a number
        }
        if ((*digits == '0' && p - digits > 1) || *p == '.' || *p == 'e' || *p == 'E' ||
            (negative && number == 0)) {
            return Step::Bad;
        }
        value = negative ? -number : number;
        isNumber = true;
        return Step::Done;
    }

    // Any scalar, of which only the kind matters: a string, a whole number, true, false,
    // null. Objects, arrays and other numbers go to the whole reader.
    enum class Kind
    {
        String,
        Number,
        Other
    };
    Step scalar(Kind& kind, QByteArrayView* textOut, qint64& numberOut)
    {
        char c = 0;
        if (const Step step = peek(c); step != Step::Done) {
            return step;
        }
        if (c == '"') {
            kind = Kind::String;
            return text(textOut);
        }
        bool isNumber = false;
        if (const Step step = integer(numberOut, isNumber); step != Step::Done || isNumber) {
            kind = Kind::Number;
            return step;
        }
        kind = Kind::Other;
        for (const char* word : {"null", "true", "false"}) {
            const auto size = static_cast<qsizetype>(std::strlen(word));
            if (m_end - p < size) {
                if (std::memcmp(p, word, static_cast<size_t>(m_end - p)) == 0) {
                    return Step::More;
                }
                continue;
            }
            if (std::memcmp(p, word, static_cast<size_t>(size)) == 0) {
                p += size;
                return Step::Done;
            }
        }
        return Step::Bad;
    }

private:
    Step hex4(char32_t& code)
    {
        if (m_end - p < 4) {
            return Step::More;
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p++;
            code <<= 4;
            if (c >= '0' && c <= '9') {
                code |= static_cast<char32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<char32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<char32_t>(c - 'A' + 10);
            } else {
                return Step::Bad;
            }
        }
        return Step::Done;
    }

    Step escape(char32_t& code)
    {
        if (m_end - p < 2) {
            return Step::More;
        }
        ++p;
        switch (*p++) {
        case '"':
            code = '"';
            return Step::Done;
        case '\\':
            code = '\\';
            return Step::Done;
        case '/':
            code = '/';
            return Step::Done;
        case 'b':
            code = '\b';
            return Step::Done;
        case 'f':
            code = '\f';
            return Step::Done;
        case 'n':
            code = '\n';
            return Step::Done;
        case 'r':
            code = '\r';
            return Step::Done;
        case 't':
            code = '\t';
            return Step::Done;
        case 'u':
            break;
        default:
            return Step::Bad;
        }
        if (const Step step = hex4(code); step != Step::Done) {
            return step;
        }
        if (code < 0xD800 || code > 0xDFFF) {
            return Step::Done;
        }
        // Only a whole surrogate pair is taken here.
        if (code > 0xDBFF) {
            return Step::Bad;
        }
        if (m_end - p < 2) {
            return Step::More;
        }
        if (p[0] != '\\' || p[1] != 'u') {
            return Step::Bad;
        }
        p += 2;
        char32_t low = 0;
        if (const Step step = hex4(low); step != Step::Done) {
            return step;
        }
        if (low < 0xDC00 || low > 0xDFFF) {
            return Step::Bad;
        }
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        return Step::Done;
    }

    // Well-formed UTF-8 only (no overlong forms, no surrogates).
    Step utf8(char32_t& code)
    {
        const auto lead = static_cast<unsigned char>(*p);
        int size = 0;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
            code = lead & 0x1F;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            code = lead & 0x0F;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return Step::Bad;
        }
        if (m_end - p < size) {
            return Step::More;
        }
        for (int i = 1; i < size; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if ((c & 0xC0) != 0x80) {
                return Step::Bad;
            }
            code = (code << 6) | (c & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return Step::Bad;
        }
        p += size;
        return Step::Done;
    }

    const char* m_end;
    QByteArray& m_scratch;
};

// The text read so far, in pieces from the device.
class Input
{
public:
    explicit Input(QIODevice& device) : m_device(device) {}

    const char* begin() const { return m_bytes.constData() + m_pos; }
    const char* end() const { return m_bytes.constData() + m_bytes.size(); }
    void consumeTo(const char* at) { m_pos = at - m_bytes.constData(); }

    // False at the end of the text or on a read error.
    bool more()
    {
        m_bytes.remove(0, m_pos);
        m_pos = 0;
        const qsizetype kept = m_bytes.size();
        // A step that needs more starts again from its beginning, so the text it already
        // holds at least doubles: a long text is scanned a bounded number of times over,
        // not once per piece.
        qint64 piece = std::max<qint64>(kPiece, kept);
        if (!m_device.isSequential()) {
            // No more room than the rest of a file or buffer takes: a small act costs no
            // piece of a megabyte.
            piece = std::clamp<qint64>(m_device.size() - m_device.pos(), 1, piece);
        }
        m_bytes.resize(kept + piece);
        const qint64 read = m_device.read(m_bytes.data() + kept, piece);
        m_bytes.resize(kept + std::max<qint64>(read, 0));
        m_failed = m_failed || read < 0;
        return read > 0;
    }
    bool failed() const { return m_failed; }
    // Where texts are decoded.
    QByteArray& scratch() { return m_scratch; }

private:
    QIODevice& m_device;
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
    QByteArray m_scratch;
};

enum EntryKey
{
    Place,
    PhraseCode,
    FreeText,
    Deadline,
    ResponsibleIndex,
    ResponsibleText,
    EliminationDate,
    Station,
    SectionNo,
    Shown, // written for the reader's eyes, not read back
    Unknown
};

EntryKey entryKey(QByteArrayView name)
{
    static constexpr struct
    {
        QByteArrayView name;
        EntryKey key;
    } keys[] = {
        {"Place", Place},
        {"PhraseCode", PhraseCode},
        {"FreeText", FreeText},
        {"Deadline", Deadline},
        {"ResponsibleIndex", ResponsibleIndex},
        {"ResponsibleText", ResponsibleText},
        {"EliminationDate", EliminationDate},
        {"Station", Station},
        {"SectionNo", SectionNo},
        {"Number", Shown},
        {"DefectText", Shown},
        {"DeadlineText", Shown},
        {"ResponsibleLabel", Shown},
        {"EliminationText", Shown},
        {"Status", Shown},
    };
    for (const auto& k : keys) {
        if (name.size() == k.name.size() &&
            std::memcmp(name.data(), k.name.data(), static_cast<size_t>(name.size())) == 0) {
            return k.key;
        }
    }
    return Unknown;
}

// The range of dates a file may hold, as ActFromJson reads them.
bool day(qint64 number, DayNumber& out)
{
    return number >= -2958465 && number <= 2958465 &&
           dayFromStored(static_cast<double>(number), out);
}

// One element of "entries" with what follows it (a comma or the closing bracket).
class EntryReader
{
public:
    Step read(Scanner& s, DefectEntry& entry, bool& last)
    {
        if (const Step step = s.expect('{'); step != Step::Done) {
            return step;
        }
        quint32 seen = 0;
        bool freeTextIsText = false;
        bool responsibleTextIsText = false;
        qint64 numbers[Unknown] = {};
        char c = 0;
        if (const Step step = s.peek(c); step != Step::Done || c == '}') {
            return step == Step::Done ? Step::Bad : step;
        }
        while (true) {
            QByteArrayView name;
            if (const Step step = s.key(name); step != Step::Done) {
                return step;
            }
            const EntryKey key = entryKey(name);
            if (key == Unknown) {
                return Step::Bad;
            }
            // Repeated keys go to the whole reader, except the shown texts it ignores.
            if (key != Shown && (seen & (1u << key)) != 0) {
                return Step::Bad;
            }
            seen |= 1u << key;
            Scanner::Kind kind = Scanner::Kind::Other;
            QByteArrayView text;
            if (const Step step = s.scalar(kind, key < Shown ? &text : nullptr, numbers[key]);
                step != Step::Done) {
                return step;
            }
            if (key < Shown && kind == Scanner::Kind::String) {
                m_texts[key] = QByteArray(text.data(), text.size());
            }
            switch (key) {
            case Place:
            case Station:
            case SectionNo:
                if (kind != Scanner::Kind::String) {
                    return Step::Bad;
                }
                break;
            case FreeText:
                freeTextIsText = kind == Scanner::Kind::String;
                break;
            case ResponsibleText:
                responsibleTextIsText = kind == Scanner::Kind::String;
                break;
            case PhraseCode:
            case Deadline:
            case ResponsibleIndex:
            case EliminationDate:
                if (kind != Scanner::Kind::Number) {
                    return Step::Bad;
                }
                break;
            default:
                break;
            }
            if (const Step step = s.peek(c); step != Step::Done) {
                return step;
            }
            ++s.p;
            if (c == '}') {
                break;
            }
            if (c != ',') {
                return Step::Bad;
            }
        }
        if (const Step step = s.peek(c); step != Step::Done) {
            return step;
        }
        ++s.p;
        if (c != ',' && c != ']') {
            return Step::Bad;
        }
        last = c == ']';

        const quint32 required = (1u << Place) | (1u << PhraseCode) | (1u << Deadline) |
                                 (1u << ResponsibleIndex) | (1u << EliminationDate) |
                                 (1u << Station) | (1u << SectionNo);
        if ((seen & required) != required || numbers[PhraseCode] < 0 || numbers[PhraseCode] > 255 ||
            numbers[ResponsibleIndex] < 0 || numbers[ResponsibleIndex] > 255) {
            return Step::Bad;
        }
        entry = DefectEntry{};
        entry.PhraseCode = static_cast<quint8>(numbers[PhraseCode]);
        entry.ResponsibleIndex = static_cast<quint8>(numbers[ResponsibleIndex]);
        if (!day(numbers[Deadline], entry.Deadline) ||
            !day(numbers[EliminationDate], entry.EliminationDate)) {
            return Step::Bad;
        }
        if (usesFreeText(entry.PhraseCode)) {
            if (!freeTextIsText) {
                return Step::Bad;
            }
            entry.FreeText = m_texts[FreeText];
        }
        if (usesResponsibleText(entry.ResponsibleIndex)) {
            if (!responsibleTextIsText) {
                return Step::Bad;
            }
            entry.ResponsibleText = m_texts[ResponsibleText];
        }
        entry.Place = m_texts[Place];
        entry.Station = m_texts[Station];
        entry.SectionNo = m_texts[SectionNo];
        return Step::Done;
    }

private:
    // Each text allocated once at its size; the entry takes it over.
    QByteArray m_texts[Shown];
};

Step readHeader(Scanner& s, ActHeader& header)
{
    if (const Step step = s.expect('{'); step != Step::Done) {
        return step;
    }
    quint32 seen = 0;
    char c = 0;
    if (const Step step = s.peek(c); step != Step::Done || c == '}') {
        return step == Step::Done ? Step::Bad : step;
    }
    while (true) {
        QByteArrayView name;
        if (const Step step = s.key(name); step != Step::Done) {
            return step;
        }
        int field = 0;
        while (field < ActHeader::FieldCount && name != ActHeader::fieldName(field)) {
            ++field;
        }
        if (field == ActHeader::FieldCount || (seen & (1u << field)) != 0) {
            return Step::Bad;
        }
        seen |= 1u << field;
        QByteArrayView text;
        if (const Step step = s.text(&text); step != Step::Done) {
            return step;
        }
        header.field(field) = QByteArray(text.data(), text.size());
        if (const Step step = s.peek(c); step != Step::Done) {
            return step;
        }
        ++s.p;
        if (c == '}') {
            break;
        }
        if (c != ',') {
            return Step::Bad;
        }
    }
    return seen == (1u << ActHeader::FieldCount) - 1 ? Step::Done : Step::Bad;
}

// Runs one step over the input, reading on while the text ends inside it.
template <typename Read> bool run(Input& input, Read read)
{
    while (true) {
        Scanner s(input.begin(), input.end(), input.scratch());
        const Step step = read(s);
        if (step == Step::Done) {
            input.consumeTo(s.p);
            return true;
        }
        if (step == Step::Bad || !input.more()) {
            return false;
        }
    }
}

// `take` gets each entry in order (one object, which it may empty).
template <typename Take> bool readQuickly(QIODevice& device, ActHeader& header, Take take)
{
    Input input(device);
    bool haveHeader = false;
    bool haveEntries = false;
    EntryReader entryReader;
    DefectEntry entry;
    if (!run(input, [](Scanner& s) { return s.expect('{'); })) {
        return false;
    }
    while (true) {
        QByteArrayView name;
        QByteArray key;
        if (!run(input, [&](Scanner& s) {
                const Step step = s.key(name);
                if (step == Step::Done) {
                    key = name.toByteArray(); // the input moves on
                }
                return step;
            })) {
            return false;
        }
        if (key == "header" && !haveHeader) {
            haveHeader = true;
            if (!run(input, [&](Scanner& s) { return readHeader(s, header); })) {
                return false;
            }
        } else if (key == "entries" && !haveEntries) {
            haveEntries = true;
            bool last = false;
            bool empty = false;
            if (!run(input, [&](Scanner& s) {
                    char c = 0;
                    Step step = s.expect('[');
                    if (step == Step::Done) {
                        step = s.peek(c);
                    }
                    if (step == Step::Done && c == ']') {
                        ++s.p;
                        empty = true;
                    }
                    return step;
                })) {
                return false;
            }
            while (!empty && !last) {
                if (!run(input, [&](Scanner& s) { return entryReader.read(s, entry, last); })) {
                    return false;
                }
                take(entry);
            }
        } else {
            return false;
        }
        char c = 0;
        if (!run(input, [&](Scanner& s) {
                const Step step = s.peek(c);
                if (step == Step::Done) {
                    ++s.p;
                }
                return step;
            })) {
            return false;
        }
        if (c == '}') {
            break;
        }
        if (c != ',') {
            return false;
        }
    }
    // Nothing but blanks may follow.
    while (true) {
        Scanner s(input.begin(), input.end(), input.scratch());
        if (s.space() == Step::Done) {
            return false;
        }
        input.consumeTo(s.p);
        if (!input.more()) {
            return haveHeader && haveEntries && !input.failed();
        }
    }
}

} // namespace

namespace {

// The reader of the whole document, from `start` on: what the quick reader does not take,
// with the messages that name the fault.
bool readWhole(QIODevice& device, qint64 start, const QString& fileName, ActContent& out,
               QString& error)
{
    if (!device.seek(start)) {
        error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                    .arg(fileName, SystemErrorText(device.errorString()));
        return false;
    }
    // A device may hand out less than asked for: read on to the end, asking no more than
    // the rest of a file or buffer.
    QByteArray text;
    while (true) {
        qint64 want = kPiece;
        if (!device.isSequential()) {
            want = std::clamp<qint64>(device.size() - device.pos(), 1, kPiece);
        }
        const QByteArray piece = device.read(want);
        if (piece.isEmpty()) {
            break;
        }
        text += piece;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("Файл «%1» не является JSON: %2 (байт %3)")
                    .arg(fileName, parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        error =
            QStringLiteral("Файл «%1»: ожидается объект с полями header и entries").arg(fileName);
        return false;
    }
    QString fieldError;
    if (!ActFromJson(document.object(), out, fieldError)) {
        error = QStringLiteral("Файл «%1»: %2").arg(fileName, fieldError);
        return false;
    }
    return true;
}

bool openJson(QFile& file, QString& error)
{
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось открыть файл «%1»: %2")
                    .arg(file.fileName(), SystemErrorText(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

bool ReadActJson(QIODevice& device, const QString& fileName, ActContent& out, QString& error)
{
    const qint64 start = device.pos();
    ActContent act;
    if (readQuickly(device, act.header,
                    [&](DefectEntry& entry) { act.entries.push_back(std::move(entry)); })) {
        out = std::move(act);
        return true;
    }
    return readWhole(device, start, fileName, out, error);
}

bool ActJsonToActBytes(QIODevice& device, const QString& fileName, QByteArray& bytes,
                       QString& error)
{
    const qint64 start = device.pos();
    ActHeader header;
    ByteWriter records;
    qint64 count = 0;
    if (readQuickly(device, header, [&](const DefectEntry& entry) {
            WriteActRecord(records, entry);
            ++count;
        })) {
        ByteWriter head;
        WriteActHead(head, header, count);
        bytes = head.bytes() + records.bytes();
        return true;
    }
    ActContent act;
    if (!readWhole(device, start, fileName, act, error)) {
        return false;
    }
    bytes = WriteActBytes(act.header, act.entries);
    return true;
}

bool ActJsonFileToActBytes(const QString& path, QByteArray& bytes, QString& error)
{
    QFile file(path);
    return openJson(file, error) && ActJsonToActBytes(file, path, bytes, error);
}

bool ReadActJsonFile(const QString& path, ActContent& out, QString& error)
{
    QFile file(path);
    return openJson(file, error) && ReadActJson(file, path, out, error);
}

} // namespace dorvant
