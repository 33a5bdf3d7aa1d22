/*
 * Turns a person's reminder into a letter with a plain and an HTML body, and a letter into the
 * bytes of a MIME message. ComposeReminder walks the items once and writes both bodies side by
 * side, starting a heading where the unit or the act changes, so it relies on the items being
 * grouped by unit and then by act. MimeMessage encodes the headers and wraps both bodies in
 * base64, which keeps the message in ASCII lines of limited length.
 */
#include "editor/reminders/ReminderMessage.h"

#include "common/text/Plural.h"

#include <QRegularExpression>

namespace dorvant {

namespace {

QString days(int count)
{
    return CountedNoun(count, QStringLiteral("день"), QStringLiteral("дня"),
                       QStringLiteral("дней"));
}

QString workingDays(int count)
{
    return CountedNoun(count, QStringLiteral("рабочий день"), QStringLiteral("рабочих дня"),
                       QStringLiteral("рабочих дней"));
}

QString deadlineText(const ReminderItem& item)
{
    // A deadline of 0 means none was given.
    return item.deadline != 0 ? QStringLiteral("срок %1").arg(shortDateText(item.deadline))
                              : QStringLiteral("срок не указан");
}

// The same number is worded in two ways: as days when the item is overdue, as working days when
// its time is still to come. An overdue item without a number just says so.
QString stateText(const ReminderItem& item)
{
    if (item.overdue) {
        return item.days ? QStringLiteral("просрочено на %1").arg(days(*item.days))
                         : QStringLiteral("просрочено");
    }
    if (item.days && *item.days == 0) {
        return QStringLiteral("срок истекает сегодня");
    }
    return QStringLiteral("осталось %1").arg(workingDays(item.days.value_or(0)));
}

QString actTitle(const ReminderItem& item)
{
    QString title = QStringLiteral("Акт «%1»").arg(item.actPath);
    QStringList about;
    if (item.inspection != 0) {
        about << QStringLiteral("проверка %1").arg(shortDateText(item.inspection));
    }
    if (!item.station.trimmed().isEmpty()) {
        about << item.station.trimmed();
    }
    // arg() here acts on the literal and not on the title, so a percent sign in the act's path
    // stays as it is.
    return about.isEmpty() ? title : title + QStringLiteral(" (%1)").arg(about.join(u", "));
}

QString summary(const Reminder& r, const ReminderRequest& request)
{
    // A count of zero leaves its part out, and with both at zero the text is empty. It serves the
    // subject and the opening of both bodies.
    QStringList parts;
    if (r.overdue > 0) {
        parts << QStringLiteral("просрочено — %1").arg(r.overdue);
    }
    if (r.dueSoon > 0) {
        parts << QStringLiteral("срок истекает в ближайшие %1 — %2")
                     .arg(workingDays(request.dueWithin))
                     .arg(r.dueSoon);
    }
    return parts.join(u"; ");
}

} // namespace

QString ActPageUrl(const QString& baseUrl, qint64 actId)
{
    QString base = baseUrl;
    // Base "x//" and act 7 give "x/acts/7".
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return QStringLiteral("%1/acts/%2").arg(base).arg(actId);
}

MailLetter ComposeReminder(const Reminder& r, const ReminderRequest& request,
                           const QString& baseUrl)
{
    MailLetter letter;
    letter.to = r.person.email;
    letter.toName = r.person.name;
    const QString today = shortDateText(request.today);
    letter.subject = QStringLiteral("Неисправности на %1: %2").arg(today, summary(r, request));

    QString& t = letter.text;
    QString& h = letter.html;
    const auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    // One arg() call fills all the places in a single pass, so "%3" inside a name is not replaced;
    // the HTML text below relies on this too.
    t += QStringLiteral("Здравствуйте!\n\nНа %1 за ответственным «%2» числятся неустранённые "
                        "неисправности: %3.\n")
             .arg(today, r.person.name, summary(r, request));
    h += QStringLiteral("<!doctype html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                        "<title>%1</title></head>\n<body style=\"font-family: sans-serif\">\n"
                        "<p>Здравствуйте!</p>\n<p>На %2 за ответственным «<b>%3</b>» числятся "
                        "неустранённые неисправности: %4.</p>\n")
             .arg(esc(letter.subject), today, esc(r.person.name), esc(summary(r, request)));
    QString unit;
    // -1 stands for no act yet; act ids must not take that value.
    qint64 act = -1;
    bool tableOpen = false;
    for (const ReminderItem& item : r.items) {
        // The second test is true for the first item only. A first item with an empty unit gets no
        // unit heading, as `unit` starts out empty.
        if (item.unit != unit || act < 0) {
            if (tableOpen) {
                h += QStringLiteral("</table>\n");
                tableOpen = false;
            }
            if (item.unit != unit) {
                unit = item.unit;
                t += QStringLiteral("\nПодразделение «%1»\n").arg(unit);
                h += QStringLiteral("<h2 style=\"font-size: 1.2em\">Подразделение «%1»</h2>\n")
                         .arg(esc(unit));
            }
            // Forces an act heading under the new unit even when the act is the same as before.
            act = -1;
        }
        if (item.actId != act) {
            // Closes the previous act's table; after a change of unit it is closed already and the
            // flag prevents a second closing tag.
            if (tableOpen) {
                h += QStringLiteral("</table>\n");
            }
            act = item.actId;
            const QString title = actTitle(item);
            t += QStringLiteral("\n  %1\n").arg(title);
            h += QStringLiteral("<h3 style=\"font-size: 1em\">%1</h3>\n").arg(esc(title));
            // Without the web service's address the letter has no links.
            if (!baseUrl.isEmpty()) {
                const QString url = ActPageUrl(baseUrl, item.actId);
                t += QStringLiteral("  %1\n").arg(url);
                h += QStringLiteral("<p><a href=\"%1\">Открыть акт</a></p>\n").arg(esc(url));
            }
            h += QStringLiteral("<table border=\"1\" cellpadding=\"4\" "
                                "style=\"border-collapse: collapse\">\n<tr><th>№</th>"
                                "<th>Неисправность</th><th>Станция</th><th>Срок</th>"
                                "<th>Состояние</th></tr>\n");
            tableOpen = true;
        }
        t += QStringLiteral("    № %1. %2").arg(item.number).arg(item.defect);
        if (!item.place.trimmed().isEmpty()) {
            t += QStringLiteral(" (%1)").arg(item.place.trimmed());
        }
        t += QStringLiteral(" — %1, %2\n").arg(deadlineText(item), stateText(item));
        // Chained arg() calls fill the lowest number left, so the style and the number go first.
        // The stored texts go in last and together, so a "%5" in a defect's text survives. The
        // style brings its own leading space, giving either "<tr>" or "<tr style=...>".
        h += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
                 .arg(item.overdue ? QStringLiteral(" style=\"color: #b00020\"") : QString())
                 .arg(item.number)
                 .arg(esc(item.defect), esc(item.place.trimmed()),
                      item.deadline != 0 ? shortDateText(item.deadline) : QStringLiteral("—"),
                      esc(stateText(item)));
    }
    // The loop closes a table only when another heading follows, so the last one is closed here;
    // with no items there is none.
    if (tableOpen) {
        h += QStringLiteral("</table>\n");
    }
    const QString footer = QStringLiteral(
        "Письмо отправлено программой «Тивранда 1.2» (dorvant-cli remind) раз в день, пока есть "
        "о чём напомнить. Отвечать на него не нужно.");
    // A line of two hyphens and a space is the customary mark before a signature, which many mail
    // programs set apart.
    t += QStringLiteral("\n-- \n%1\n").arg(footer);
    h += QStringLiteral("<hr>\n<p style=\"color: #666\">%1</p>\n</body></html>\n").arg(esc(footer));
    return letter;
}

namespace {

// Base64 in lines of 76 characters, CRLF between them.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // 100 bytes make 136 characters, in lines of 76 and 60; 136 + 2 + 2 is room for both line
    // ends. The last line gets its CRLF too.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// Text with "\n" lines as CRLF lines.
QByteArray crlf(const QString& text)
{
    QByteArray out = text.toUtf8();
    // Line ends that are CRLF already are reduced first, or they would come out as CR CR LF.
    out.replace("\r\n", "\n");
    out.replace('\n', "\r\n");
    return out;
}

bool plainAscii(const QString& text)
{
    for (const QChar c : text) {
        // Control characters, tabs and line feeds included, count as not plain, so a subject with
        // a line break is encoded and cannot begin a new header line.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) {
            return false;
        }
    }
    return true;
}

// RFC 2047 words of at most 45 bytes of UTF-8 (60 of base64), one a line, broken after a
// space where one is near: a decoder drops the folding between two words (and some keep it,
// which then only doubles a space), never a space of the text.
QByteArray encodedWords(const QString& text)
{
    QByteArray out;
    QByteArray word;
    // Words after the first begin with CRLF and a space, which continues the header. 45 bytes make
    // 60 characters of base64, and with the 12 around them a word has 72, within RFC 2047's limit
    // of 75.
    const auto flush = [&] {
        if (!word.isEmpty()) {
            out += (out.isEmpty() ? QByteArray() : QByteArray("\r\n ")) + "=?UTF-8?B?" +
                   word.toBase64() + "?=";
            word.clear();
        }
    };
    // Pieces of the text, each up to and with a space.
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char(' ')) {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    // The rest after the last space; empty when the text ends in one, which adds nothing.
    pieces << text.mid(start);
    for (const QString& piece : pieces) {
        const QByteArray bytes = piece.toUtf8();
        if (word.size() + bytes.size() <= 45) {
            word += bytes;
            continue;
        }
        // A piece that merely does not fit takes this path too: with 40 bytes waiting, one of 10
        // flushes them and then lands whole in the new word.
        flush();
        // A piece longer than a word goes character by character.
        for (qsizetype i = 0; i < piece.size(); ++i) {
            QString character(piece[i]);
            // Both halves of a surrogate pair go together, since neither can be encoded in UTF-8
            // alone.
            if (piece[i].isHighSurrogate() && i + 1 < piece.size()) {
                character += piece[++i];
            }
            const QByteArray c = character.toUtf8();
            // Each word must decode by itself, so a character is not split between two. Thirty
            // Cyrillic letters without a space, 60 bytes, go as 22 letters (44 bytes) and 8.
            if (word.size() + c.size() > 45) {
                flush();
            }
            word += c;
        }
    }
    flush();
    return out;
}

// A name before an address: as it is only when it is letters, digits and spaces, else as
// encoded words, so that no quote, comma or bracket of a name reads as another address.
QByteArray displayName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9 .-]{1,60}$"));
    // An empty name fails the pattern and encodes to nothing, leaving the address alone in its
    // brackets.
    return plain.match(name).hasMatch() ? name.toLatin1() : encodedWords(name);
}

} // namespace

QByteArray EncodedHeaderText(const QString& text, int firstLineUsed)
{
    // `firstLineUsed` is what the header's name takes up: with 9 for "Subject: ", plain text of up
    // to 67 characters goes as it is.
    if (plainAscii(text) && firstLineUsed + text.size() <= 76) {
        return text.toLatin1();
    }
    return encodedWords(text);
}

QByteArray MimeMessage(const MailLetter& letter, const QString& from, const QDateTime& date,
                       const QByteArray& messageId)
{
    // Base64 has no underscore or hyphen, so the bodies cannot contain the boundary. The 16 bytes
    // that RunReminders passes make exactly 32 hex digits.
    const QByteArray boundary = "=_dorvant_" + messageId.toHex().left(32);
    QByteArray m;
    m += "From: " + displayName(QStringLiteral("Тивранда")) + " <" + from.toLatin1() + ">\r\n";
    m += "To: " + displayName(letter.toName) + " <" + letter.to.toLatin1() + ">\r\n";
    m += "Subject: " + EncodedHeaderText(letter.subject, 9) + "\r\n";
    // This format uses English day and month names whatever the locale, as mail requires.
    m += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    const QString domain = from.section(QLatin1Char('@'), 1);
    m += "Message-ID: <" + messageId.toHex() + "@" + domain.toLatin1() + ">\r\n";
    // Tells automatic responders not to answer.
    m += "Auto-Submitted: auto-generated\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n";
    const auto part = [&](const char* type, const QString& body) {
        // The CRLF in front belongs to the boundary; for the first part it is also the blank line
        // that ends the message's headers.
        m += "\r\n--" + boundary + "\r\n";
        m += QByteArray("Content-Type: ") + type + "; charset=utf-8\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(crlf(body));
    };
    // In multipart/alternative the preferred form comes last, so the HTML must follow the plain
    // text.
    part("text/plain", letter.text);
    part("text/html", letter.html);
    m += "\r\n--" + boundary + "--\r\n";
    return m;
}

} // namespace dorvant
