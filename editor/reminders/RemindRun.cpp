/*
 * Runs one day's reminders: collects them, leaves out the people already written to that day, then
 * composes, sends and records the rest in turn. The store's records are the memory between runs,
 * while a flag inside the run stops further sending once the transport reports Failed. An outcome
 * is added for each reminder reached, sent or not, in the order they were collected.
 */
#include "editor/reminders/RemindRun.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>

namespace dorvant {

bool RunReminders(ActStore& store, MailTransport* transport, const RemindOptions& options,
                  std::vector<ReminderOutcome>& out, QString& error)
{
    out.clear();
    std::vector<Reminder> reminders;
    std::vector<ReminderRecord> records;
    if (!CollectReminders(store, options.request, reminders, error)) {
        return false;
    }
    if (!store.reminders(options.request.today, records)) {
        error = store.error();
        return false;
    }
    QSet<QString> sentBefore;
    for (const ReminderRecord& r : records) {
        // Only "sent" holds a person back; "refused" and "failed" are tried again by a later run
        // of the same day.
        if (r.state == QLatin1String("sent")) {
            sentBefore.insert(r.unit + QLatin1Char('\n') + r.name);
        }
    }
    bool reachable = true;
    QString unreachable;
    for (const Reminder& reminder : reminders) {
        ReminderOutcome outcome;
        outcome.person = reminder.person;
        outcome.overdue = reminder.overdue;
        outcome.dueSoon = reminder.dueSoon;
        // The same unit and name go into the record below, so the exact texts match without
        // PersonKey.
        if (sentBefore.contains(reminder.person.unit + QLatin1Char('\n') + reminder.person.name)) {
            outcome.state = ReminderOutcome::SentBefore;
            out.push_back(std::move(outcome));
            continue;
        }
        // Composed before the dry-run and unreachable checks, so those outcomes carry the letter
        // too; SentBefore has none.
        outcome.letter = ComposeReminder(reminder, options.request, options.baseUrl);
        if (!transport) {
            outcome.state = ReminderOutcome::WouldSend;
            out.push_back(std::move(outcome));
            continue;
        }
        if (!reachable) {
            // Nothing is recorded for these, as nothing was tried.
            outcome.state = ReminderOutcome::NotSent;
            outcome.answer =
                QStringLiteral("почтовый сервер перестал отвечать раньше: %1").arg(unreachable);
            out.push_back(std::move(outcome));
            continue;
        }
        // Sixteen bytes are filled as four 32-bit numbers; they make the Message-ID and the part
        // boundary unlike those of other letters.
        QByteArray id(16, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), 4);
        const QByteArray message =
            MimeMessage(outcome.letter, options.from, QDateTime::currentDateTimeUtc(), id);
        const MailResult result = transport->send(options.from, reminder.person.email, message);
        // The empty field is the state, filled in by the switch. The day is the request's, not the
        // clock's, because the next run looks records up by it.
        ReminderRecord record{reminder.person.name,
                              reminder.person.unit,
                              options.request.today,
                              reminder.person.email,
                              {},
                              result.answer,
                              QDateTime::currentSecsSinceEpoch()};
        switch (result.kind) {
        case MailResult::Sent:
            outcome.state = ReminderOutcome::Sent;
            record.state = QStringLiteral("sent");
            break;
        case MailResult::Refused:
            outcome.state = ReminderOutcome::Refused;
            record.state = QStringLiteral("refused");
            break;
        case MailResult::Failed:
            outcome.state = ReminderOutcome::NotSent;
            record.state = QStringLiteral("failed");
            reachable = false;
            unreachable = result.answer;
            break;
        }
        outcome.answer = result.answer;
        // Added before the record is written, so a letter already handed over shows in `out` even
        // when the database then fails. Returning at that point keeps more letters from going out
        // unrecorded.
        out.push_back(std::move(outcome));
        if (!store.putReminder(record)) {
            error = store.error();
            return false;
        }
    }
    return true;
}

} // namespace dorvant
