#include "common/text/JsonTokenizer.h"

#include "common/text/Cp1251.h"

#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstring>

namespace dorvant {

namespace {

constexpr qint64 kPiece = 1 << 20;
// As deep as QJsonDocument nests.
constexpr std::size_t kNestingLimit = 1024;

// The bytes a string copies as they are: ASCII but the quote and the backslash (QJsonDocument
// takes raw control characters too).
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0; c < 0x80; ++c) {
        plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    }
    return plain;
}();

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool addHexDigit(char digit, char32_t& result)
{
    result <<= 4;
    if (digit >= '0' && digit <= '9') {
        result |= static_cast<char32_t>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
        result |= static_cast<char32_t>(digit - 'a' + 10);
    } else if (digit >= 'A' && digit <= 'F') {
        result |= static_cast<char32_t>(digit - 'A' + 10);
    } else {
        return false;
    }
    return true;
}

// The bytes of the Unicode characters up to U+04FF (Latin and Cyrillic) in a table of our own:
// most characters of an act are there.
const std::array<qint16, 0x500>& nearTable()
{
    static const auto table = [] {
        std::array<qint16, 0x500> t{};
        for (char16_t u = 0; u < t.size(); ++u) {
            t[u] = static_cast<qint16>(cp1251OfUnicode(u));
        }
        return t;
    }();
    return table;
}

} // namespace

JsonTokenizer::JsonTokenizer(QIODevice& device) : m_device(device), m_near(nearTable().data())
{
    m_pos = m_bytes.constData();
    m_end = m_pos;
}

bool JsonTokenizer::fill(qsizetype count)
{
    while (m_end - m_pos < count) {
        if (m_deviceEnded) {
            return false;
        }
        const qsizetype used = m_pos - m_bytes.constData();
        m_consumed += used;
        m_bytes.remove(0, used);
        // A value that needs more text starts nowhere again, so a piece is enough; a file
        // or buffer is read no further than its end, so a small act costs no megabyte.
        qint64 piece = kPiece;
        if (!m_device.isSequential()) {
            piece = std::clamp<qint64>(m_device.size() - m_device.pos(), 1, kPiece);
        }
        const qsizetype kept = m_bytes.size();
        m_bytes.resize(kept + piece);
        const qint64 read = m_device.read(m_bytes.data() + kept, piece);
        m_bytes.resize(kept + std::max<qint64>(read, 0));
        if (read < 0) {
            m_readError = m_device.errorString();
        }
        m_deviceEnded = read <= 0;
        m_pos = m_bytes.constData();
        m_end = m_pos + m_bytes.size();
    }
    return true;
}

qint64 JsonTokenizer::offset() const
{
    return m_consumed + (m_pos - m_bytes.constData());
}

bool JsonTokenizer::eatSpace()
{
    while (true) {
        const char* at = m_pos;
        const char* const end = m_end;
        while (at != end && isBlank(*at)) {
            ++at;
        }
        m_pos = at;
        if (m_pos != m_end) {
            return true;
        }
        if (!fill(1)) {
            return false;
        }
    }
}

// A structural character, consumed; 0 (also consumed) for anything else, or at the end.
char JsonTokenizer::nextToken()
{
    if (!eatSpace()) {
        return 0;
    }
    const char token = *m_pos++;
    switch (token) {
    case '[':
    case '{':
    case ':':
    case ',':
    case ']':
    case '}':
    case '"':
        return token;
    default:
        return 0;
    }
}

JsonTokenizer::Token JsonTokenizer::fail(QJsonParseError::ParseError error, qint64 extra)
{
    m_error.error = error;
    m_error.offset = static_cast<int>(offset() + extra);
    m_state = State::Stopped;
    return Failed;
}

JsonTokenizer::Token JsonTokenizer::next()
{
    m_keep = m_keepNext;
    m_keepNext = true;
    switch (m_state) {
    case State::Start: {
        // A byte order mark is skipped when more than it follows.
        if (fill(4) && static_cast<unsigned char>(m_pos[0]) == 0xEF &&
            static_cast<unsigned char>(m_pos[1]) == 0xBB &&
            static_cast<unsigned char>(m_pos[2]) == 0xBF) {
            m_pos += 3;
        }
        const char token = nextToken();
        if (token == '[' || token == '{') {
            return open(token);
        }
        return fail(QJsonParseError::IllegalValue);
    }
    case State::ObjectFirst: {
        const char token = nextToken();
        if (token == '"') {
            return readString(Key);
        }
        if (token == '}') {
            m_open.pop_back();
            m_state = m_open.empty() ? State::Done : State::AfterValue;
            return EndObject;
        }
        return fail(QJsonParseError::UnterminatedObject);
    }
    case State::AfterKey:
        if (nextToken() != ':') {
            return fail(QJsonParseError::MissingNameSeparator);
        }
        if (!eatSpace()) {
            return fail(QJsonParseError::UnterminatedObject);
        }
        return value();
    case State::AfterValue:
        return afterValue();
    case State::ArrayFirst:
        if (!eatSpace()) {
            return fail(QJsonParseError::UnterminatedArray);
        }
        if (*m_pos == ']') {
            ++m_pos;
            m_open.pop_back();
            m_state = m_open.empty() ? State::Done : State::AfterValue;
            return EndArray;
        }
        return value();
    case State::Done:
        if (eatSpace()) {
            return fail(QJsonParseError::GarbageAtEnd);
        }
        m_state = State::Stopped;
        return readFailed() ? Failed : End;
    case State::Stopped:
        break;
    }
    return m_error.error != QJsonParseError::NoError || readFailed() ? Failed : End;
}

JsonTokenizer::Token JsonTokenizer::afterValue()
{
    if (m_open.back() == '{') {
        char token = nextToken();
        if (token == ',') {
            token = nextToken();
            if (token == '}') {
                return fail(QJsonParseError::MissingObject);
            }
            if (token == '"') {
                return readString(Key);
            }
            return fail(QJsonParseError::UnterminatedObject);
        }
        if (token != '}') {
            return fail(QJsonParseError::UnterminatedObject);
        }
        m_open.pop_back();
        m_state = m_open.empty() ? State::Done : State::AfterValue;
        return EndObject;
    }
    const char token = nextToken();
    if (token == ']') {
        m_open.pop_back();
        m_state = m_open.empty() ? State::Done : State::AfterValue;
        return EndArray;
    }
    if (token != ',') {
        const bool more = eatSpace();
        return fail(more ? QJsonParseError::MissingValueSeparator
                         : QJsonParseError::UnterminatedArray);
    }
    if (!eatSpace()) {
        return fail(QJsonParseError::UnterminatedArray);
    }
    return value();
}

JsonTokenizer::Token JsonTokenizer::open(char bracket)
{
    m_open.push_back(bracket);
    if (m_open.size() > kNestingLimit) {
        return fail(QJsonParseError::DeepNesting);
    }
    m_state = bracket == '{' ? State::ObjectFirst : State::ArrayFirst;
    return bracket == '{' ? BeginObject : BeginArray;
}

// At a character that is not blank.
JsonTokenizer::Token JsonTokenizer::value()
{
    const char c = *m_pos++;
    switch (c) {
    case 'n':
        return literal("ull", Null);
    case 't':
        return literal("rue", True);
    case 'f':
        return literal("alse", False);
    case '"':
        return readString(String);
    case '[':
    case '{':
        return open(c);
    case ',':
        return fail(QJsonParseError::IllegalValue);
    case ']':
    case '}':
        return fail(QJsonParseError::MissingObject);
    default:
        --m_pos;
        return readNumber();
    }
}

// The rest of a word after its first letter; a character must follow it, as a document
// cannot end in a value.
JsonTokenizer::Token JsonTokenizer::literal(const char* rest, Token token)
{
    const auto size = static_cast<qsizetype>(std::strlen(rest));
    if (!fill(size + 1)) {
        return fail(QJsonParseError::IllegalValue);
    }
    for (const char* c = rest; *c != 0; ++c) {
        if (*m_pos++ != *c) {
            return fail(QJsonParseError::IllegalValue);
        }
    }
    m_state = State::AfterValue;
    return token;
}

// One UTF-16 unit of a text into Windows-1251 as toCp1251 converts it.
void JsonTokenizer::unit(char16_t u)
{
    if (m_pendingHigh && QChar::isLowSurrogate(u)) {
        m_pendingHigh = false; // the pair's "?" is written
        return;
    }
    const int byte = u < 0x500 ? m_near[u] : cp1251OfUnicode(u);
    if (byte >= 0) {
        m_pendingHigh = false;
        put(static_cast<char>(byte));
        return;
    }
    put('?');
    m_exact = false;
    m_pendingHigh = QChar::isHighSurrogate(u);
}

// A character of UTF-8 from its lead byte (0x80 or more), as QJsonDocument decodes it: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
bool JsonTokenizer::utf8(char32_t& code)
{
    const auto lead = static_cast<unsigned char>(*m_pos);
    int size = 0;
    char32_t least = 0;
    if (lead <= 0xC1) {
        return false;
    }
    if (lead < 0xE0) {
        size = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead < 0xF0) {
        size = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead < 0xF5) {
        size = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return false;
    }
    if (!fill(size)) {
        return false;
    }
    for (int i = 1; i < size; ++i) {
        const auto c = static_cast<unsigned char>(m_pos[i]);
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        code = (code << 6) | (c & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return false;
    }
    m_pos += size;
    return true;
}

// After the opening quote. QJsonDocument reads a text in two passes when it holds an escape;
// the one difference one pass has to keep is where the text ending after a backslash is told.
JsonTokenizer::Token JsonTokenizer::readString(Token token)
{
    m_textSize = 0;
    m_exact = true;
    m_pendingHigh = false;
    bool escaped = false;
    while (true) {
        if (m_pos == m_end && !fill(1)) {
            // No closing quote: QJsonDocument steps past the end looking for it.
            return fail(QJsonParseError::UnterminatedString, 1);
        }
        // Scanned through locals: the member would be stored at every byte.
        const char* const run = m_pos;
        const char* const end = m_end;
        const char* at = run;
        while (at != end && kPlain[static_cast<unsigned char>(*at)]) {
            ++at;
        }
        m_pos = at;
        if (m_pos != run) {
            if (m_keep) {
                room(m_pos - run);
                std::memcpy(m_text.data() + m_textSize, run, static_cast<size_t>(m_pos - run));
                m_textSize += m_pos - run;
            }
            m_pendingHigh = false;
        }
        if (m_pos == m_end) {
            continue;
        }
        const auto c = static_cast<unsigned char>(*m_pos);
        if (c == '"') {
            break;
        }
        if (c == '\\') {
            if (!fill(2)) {
                return fail(escaped ? QJsonParseError::IllegalEscapeSequence
                                    : QJsonParseError::UnterminatedString,
                            1);
            }
            escaped = true;
            const auto e = static_cast<unsigned char>(m_pos[1]);
            m_pos += 2;
            char32_t u = e; // any other character stands for itself
            switch (e) {
            case 'b':
                u = 0x8;
                break;
            case 'f':
                u = 0xC;
                break;
            case 'n':
                u = 0xA;
                break;
            case 'r':
                u = 0xD;
                break;
            case 't':
                u = 0x9;
                break;
            case 'u':
                if (!fill(4)) {
                    return fail(QJsonParseError::IllegalEscapeSequence);
                }
                u = 0;
                for (int i = 0; i < 4; ++i) {
                    if (!addHexDigit(*m_pos, u)) {
                        return fail(QJsonParseError::IllegalEscapeSequence);
                    }
                    ++m_pos;
                }
                break;
            default:
                break;
            }
            unit(static_cast<char16_t>(u));
            continue;
        }
        // Two bytes (Cyrillic) the short way.
        if (c >= 0xC2 && c < 0xE0 && m_end - m_pos >= 2 &&
            (static_cast<unsigned char>(m_pos[1]) & 0xC0) == 0x80) {
            // Not a surrogate, so no pair is pending after it.
            const auto u = static_cast<char16_t>(((c & 0x1F) << 6) |
                                                 (static_cast<unsigned char>(m_pos[1]) & 0x3F));
            const int byte = u < 0x500 ? m_near[u] : cp1251OfUnicode(u);
            m_pendingHigh = false;
            m_exact = m_exact && byte >= 0;
            put(byte >= 0 ? static_cast<char>(byte) : '?');
            m_pos += 2;
            continue;
        }
        char32_t code = 0;
        if (!utf8(code)) {
            return fail(QJsonParseError::IllegalUTF8String);
        }
        if (code > 0xFFFF) {
            put('?');
            m_exact = false;
            m_pendingHigh = false;
        } else {
            unit(static_cast<char16_t>(code));
        }
    }
    ++m_pos; // the closing quote
    if (!more()) {
        return fail(QJsonParseError::UnterminatedString);
    }
    m_state = token == Key ? State::AfterKey : State::AfterValue;
    return token;
}

// As QJsonDocument reads a number: its grammar loosely (".5", "1." and "-" are looked at),
// then Qt's own conversions decide.
JsonTokenizer::Token JsonTokenizer::readNumber()
{
    m_numberText.resize(0);
    const auto take = [this] { m_numberText.append(*m_pos++); };
    bool isInt = true;
    if (more() && *m_pos == '-') {
        take();
    }
    if (more() && *m_pos == '0') {
        take();
    } else {
        while (more() && isDigit(*m_pos)) {
            take();
        }
    }
    bool fraction = false;
    if (more() && *m_pos == '.') {
        fraction = true;
        take();
        while (more() && isDigit(*m_pos)) {
            isInt = isInt && *m_pos == '0';
            take();
        }
    }
    if (more() && (*m_pos == 'e' || *m_pos == 'E')) {
        isInt = false;
        take();
        if (more() && (*m_pos == '-' || *m_pos == '+')) {
            take();
        }
        while (more() && isDigit(*m_pos)) {
            take();
        }
    }
    if (!more()) {
        return fail(QJsonParseError::TerminationByNumber);
    }
    m_state = State::AfterValue;
    // The common whole number without Qt's conversion.
    const qsizetype sign = m_numberText.startsWith('-') ? 1 : 0;
    if (isInt && !fraction && m_numberText.size() > sign && m_numberText.size() - sign <= 18) {
        qint64 n = 0;
        for (qsizetype i = sign; i < m_numberText.size(); ++i) {
            n = n * 10 + (m_numberText[i] - '0');
        }
        m_number = static_cast<double>(sign ? -n : n);
        return Number;
    }
    bool ok = false;
    if (isInt) {
        const qlonglong n = m_numberText.toLongLong(&ok);
        if (ok) {
            m_number = static_cast<double>(n);
            return Number;
        }
    }
    m_number = m_numberText.toDouble(&ok);
    if (!ok) {
        return fail(QJsonParseError::IllegalNumber);
    }
    return Number;
}

} // namespace dorvant
