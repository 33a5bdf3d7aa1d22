// The letter's MIME form read back by Python's email package: hostile names and texts stay
// where they belong.
#include "editor/reminders/ReminderMessage.h"
#include "common/text/Cp1251.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

TEST(ReminderMessage, NamesAndTextsStayInTheirPlaces)
{
    struct Case
    {
        const char* name;
        QString person;
        QString defect;
    };
    // The first name holds quotes, angle brackets and a comma, which have a meaning of their own
    // in an address header. The second defect puts a line break and a Bcc line after 300 letters,
    // which would add a recipient if it reached the headers raw. The third is markup for the HTML
    // part.
    const Case cases[] = {
        {"a name with an address in it", u("Evil \"x\" <boss@example.ru>, y"), u("Излом")},
        {"a long Russian name and text", u("Иванов-Петровский Александр Александрович, ПЧУ-12"),
         QString(300, QChar(u'щ')) + u("\r\nBcc: boss@example.ru")},
        {"plain Latin", u("Ivanov I.I."), u("<script>alert(1)</script>")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reminder reminder;
        reminder.person = {c.person, QString(), u("pd3@example.ru")};
        ReminderItem item;
        item.unit = u("ПЧ-1");
        item.actId = 7;
        item.actPath = u("ПД-3 01.03.2008.cod");
        item.number = 1;
        item.defect = c.defect;
        item.deadline = dayNumber(QDate(2008, 3, 10));
        // Set by hand to agree with the dates: a deadline of 10 March seen on 12 March is two days
        // overdue.
        item.overdue = true;
        item.days = 2;
        reminder.items.push_back(item);
        reminder.overdue = 1;
        ReminderRequest request;
        request.today = dayNumber(QDate(2008, 3, 12));
        const MailLetter letter = ComposeReminder(reminder, request, u("https://d.example"));
        const QString path = dir.filePath(QStringLiteral("m.eml"));
        // The time and the last argument are fixed, so the letter does not vary between runs and
        // its Date header can be compared exactly below.
        ASSERT_TRUE(writeAll(path, MimeMessage(letter, u("dorvant@example.ru"),
                                               QDateTime(QDate(2008, 3, 12), QTime(7, 0), Qt::UTC),
                                               QByteArray(16, 'x'))));
        const QJsonObject parsed = SmtpServer::parse(path);
        ASSERT_FALSE(parsed.isEmpty());
        EXPECT_TRUE(parsed.value(u("defects")).toArray().isEmpty());
        // One recipient, the person's name whole before it (Python keeps the folding between
        // two encoded words of a name, which may double a space).
        const QJsonArray recipients = parsed.value(u("recipients")).toArray();
        // An ASSERT, because the next lines read element 0. A comma in the name taken as a
        // separator would show up here as another recipient.
        ASSERT_EQ(recipients.size(), 1) << parsed.value(u("to")).toString().toStdString();
        EXPECT_EQ(recipients[0].toArray()[0].toString().simplified(), c.person);
        EXPECT_EQ(recipients[0].toArray()[1].toString(), u("pd3@example.ru"));
        EXPECT_EQ(parsed.value(u("subject")).toString(), letter.subject);
        EXPECT_EQ(parsed.value(u("date")).toString(), u("Wed, 12 Mar 2008 07:00:00 +0000"));
        const QJsonArray parts = parsed.value(u("parts")).toArray();
        ASSERT_EQ(parts.size(), 2);
        const QString text = parts[0].toObject().value(u("text")).toString();
        const QString html = parts[1].toObject().value(u("text")).toString();
        // The first 20 characters are enough to find the text. For the third case they are
        // "<script>alert(1)</sc", which the plain part keeps as it is and the HTML part must hold
        // as "&lt;script&gt;alert(1)&lt;/sc".
        EXPECT_TRUE(text.contains(c.defect.left(20))) << text.toStdString();
        // The link is the base address given to ComposeReminder, then /acts/ and the item's actId,
        // 7.
        EXPECT_TRUE(text.contains(u("https://d.example/acts/7")));
        EXPECT_TRUE(html.contains(c.defect.left(20).toHtmlEscaped())) << html.toStdString();
        EXPECT_FALSE(html.contains(u("<script>")));
        EXPECT_FALSE(html.contains(u("<boss@")));
    }
}
