#pragma once

#include "editor/reminders/MailTransport.h"
#include "editor/reminders/ReminderMessage.h"

#include <QString>

#include <vector>

namespace dorvant {

struct RemindOptions
{
    ReminderRequest request;
    QString from;    // the sender's address
    QString baseUrl; // the web service's, for the links to the acts; may be empty
};

struct ReminderOutcome
{
    enum State
    {
        Sent,
        SentBefore, // sent by an earlier run of the same day
        Refused,    // with the server's answer
        NotSent,    // the server could not be reached, or stopped answering
        WouldSend,  // a dry run
    };
    State state = NotSent;
    Person person;
    int overdue = 0;
    int dueSoon = 0;
    QString answer;
    MailLetter letter;
};

// Composes each person's reminder of `request.today` and hands those not yet sent that day
// to `transport` (none: a dry run, which records nothing), one by one, each recorded as it
// goes: a run cut short keeps what it sent, and the next run sends the rest. After a
// failure to reach the server the rest are not tried. False with `error` when the database
// failed (what was sent until then is recorded).
bool RunReminders(ActStore& store, MailTransport* transport, const RemindOptions& options,
                  std::vector<ReminderOutcome>& out, QString& error);

} // namespace dorvant
