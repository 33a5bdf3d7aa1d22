#pragma once

#include <QByteArray>
#include <QString>

namespace dorvant {

// What became of one message handed to the mail server.
struct MailResult
{
    enum Kind
    {
        Sent,
        Refused, // the server answered no (to the recipient, the sender or the message)
        Failed,  // no answer: the connection, TLS or the login failed; later messages wait too
    };
    Kind kind = Failed;
    QString answer; // the server's answer or the reason, never with a password in it
};

// Hands finished messages to a mail server, one recipient each.
class MailTransport
{
public:
    virtual ~MailTransport() = default;
    virtual MailResult send(const QString& from, const QString& to, const QByteArray& message) = 0;
};

} // namespace dorvant
