#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonParseError>
#include <QString>

#include <algorithm>
#include <vector>

class QIODevice;

namespace dorvant {

// JSON read from a device a piece at a time, token by token, never holding the text or a
// document tree. It takes exactly the texts QJsonDocument::fromJson takes (a top-level object
// or array, its leniencies included) and stops where that stops, with the same error and
// offset, so that a reader on top of it gives the messages users know.
//
// Texts come out in Windows-1251 as toCp1251 would give them: "?" for a character the code
// page cannot hold (one for a surrogate pair, one for a lone surrogate).
class JsonTokenizer
{
public:
    enum Token
    {
        BeginObject,
        EndObject,
        BeginArray,
        EndArray,
        Key, // text(): the member's name; its value comes next
        String,
        Number,
        True,
        False,
        Null,
        End,   // the document is complete and only blanks follow
        Failed // error() says what and where
    };

    // Reads from the device's current position on; offsets count from there.
    explicit JsonTokenizer(QIODevice& device);

    Token next();
    // The text of the token the next call gives is not wanted: it is checked, not kept.
    void skipNextText() { m_keepNext = false; }

    // Key and String: the text, valid until the next call.
    QByteArrayView text() const { return QByteArrayView(m_text.constData(), m_textSize); }
    // Whether every character of text() had a byte of its own (no "?" stands for another).
    bool textIsExact() const { return m_exact; }
    // Number: the value as QJsonValue::toDouble gives it.
    double number() const { return m_number; }
    // Containers open after the last token (the top-level object is 1).
    int depth() const { return static_cast<int>(m_open.size()); }

    // After Failed: the parse error as QJsonDocument reports it, or none when the device
    // could not be read (then readError() holds the reason).
    const QJsonParseError& error() const { return m_error; }
    bool readFailed() const { return !m_readError.isEmpty(); }
    const QString& readError() const { return m_readError; }

private:
    enum class State
    {
        Start,
        ObjectFirst, // after "{"
        AfterKey,
        AfterValue,
        ArrayFirst, // after "["
        Done,
        Stopped
    };

    // At least `count` bytes from the position on in hand, unless the text ends first.
    bool fill(qsizetype count);
    bool more() { return m_pos != m_end || fill(1); }
    qint64 offset() const;
    bool eatSpace();
    char nextToken();
    Token fail(QJsonParseError::ParseError error, qint64 extra = 0);
    Token value();
    Token open(char bracket);
    Token afterValue();
    Token literal(const char* rest, Token token);
    Token readString(Token token);
    Token readNumber();
    void unit(char16_t u);
    void room(qsizetype count)
    {
        if (m_text.size() - m_textSize < count) {
            m_text.resize(std::max(m_text.size() * 2, m_textSize + count));
        }
    }
    void put(char c)
    {
        if (m_keep) {
            room(1);
            m_text.data()[m_textSize++] = c;
        }
    }
    bool utf8(char32_t& code);

    QIODevice& m_device;
    QByteArray m_bytes;
    const char* m_pos = nullptr;
    const char* m_end = nullptr;
    qint64 m_consumed = 0; // bytes dropped from the front of m_bytes so far
    bool m_deviceEnded = false;
    State m_state = State::Start;
    std::vector<char> m_open;
    QByteArray m_text; // room: the text is its first m_textSize bytes
    qsizetype m_textSize = 0;
    bool m_keep = true;
    bool m_keepNext = true;
    const qint16* m_near;
    bool m_exact = true;
    bool m_pendingHigh = false;
    double m_number = 0;
    QByteArray m_numberText;
    QJsonParseError m_error{};
    QString m_readError;
};

} // namespace dorvant
