#pragma once

#include "editor/reminders/MailTransport.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace dorvant {

struct SmtpSettings
{
    QString url;           // smtp://HOST:PORT or smtps://HOST:PORT
    bool startTls = false; // STARTTLS required on smtp://
    QString user;          // login, when given
    QByteArray password;
    QString caFile; // certificates to trust besides the system's, when given
};

// Empty when `url` is an SMTP server's address this transport takes, else why not.
QString SmtpUrlProblem(const QString& url);

// libcurl's SMTP: one connection kept for every message of a run.
class CurlMailer : public MailTransport
{
public:
    explicit CurlMailer(SmtpSettings settings);
    ~CurlMailer() override;
    MailResult send(const QString& from, const QString& to, const QByteArray& message) override;

    // The server's replies to one message.
    struct Replies
    {
        QByteArray last;
        QByteArray refusal; // the first of 400 or more
    };

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace dorvant
