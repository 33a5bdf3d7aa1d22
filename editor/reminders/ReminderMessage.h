#pragma once

#include "editor/reminders/Reminders.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A reminder as a letter: the Russian text and its HTML twin, and the MIME message that
// carries both (multipart/alternative, UTF-8, encoded headers).
namespace dorvant {

struct MailLetter
{
    QString to;     // the address
    QString toName; // the person's name
    QString subject;
    QString text; // plain text, "\n" between lines
    QString html; // a whole document, every value escaped
};

// `baseUrl`: the web service's address; each act gets a link to its page there (none when
// empty).
MailLetter ComposeReminder(const Reminder& reminder, const ReminderRequest& request,
                           const QString& baseUrl);

// The message as the SMTP server receives it, CRLF line ends; `messageId` unique.
QByteArray MimeMessage(const MailLetter& letter, const QString& from, const QDateTime& date,
                       const QByteArray& messageId);

// A header's text as RFC 2047 encoded words (UTF-8, base64), folded; ASCII text as it is.
QByteArray EncodedHeaderText(const QString& text, int firstLineUsed);

// The act page's address on the web service.
QString ActPageUrl(const QString& baseUrl, qint64 actId);

} // namespace dorvant
