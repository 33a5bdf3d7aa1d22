// The responsible people's addresses, for directorate accounts: the list, add or change,
// remove.
#include "server/web/WebApp.h"

#include "editor/reminders/People.h"

#include <httplib.h>

namespace dorvant::server {

// Called once the session is known; on false the 403 is already written, so the caller only
// returns.
bool WebApp::directorateOnly(const SignedIn& who, httplib::Response& response)
{
    if (who.account.directorate()) {
        return true;
    }
    sendError(response, 403,
              QStringLiteral("Список ответственных доступен только учётным записям дирекции."),
              &who);
    return false;
}

// Changes end in this page too, so the list is read afresh and already shows what was just
// written. `typed` refills the form: a rejected entry comes back for correction, an empty Person
// leaves the fields blank.
void WebApp::peoplePage(httplib::Response& response, const SignedIn& who, int status,
                        const QString& message, const Person& typed)
{
    QString error;
    ActStore* store = m_directorate.store(error);
    std::vector<ListedPerson> people;
    std::vector<MissingPerson> missing;
    // The chain stops at the first failure, so a null store is never dereferenced and the later
    // reads are skipped.
    if (!store || !ListPeople(*store, people, error) || !MissingPeople(*store, missing, error)) {
        failed(response, error, &who, false);
        return;
    }
    PageData rows = PageData::type::list;
    for (const ListedPerson& p : people) {
        PageData row;
        row.set("name", text(p.person.name));
        row.set("unit", text(p.person.unit));
        row.set("email", text(p.person.email));
        row.set("used", p.used);
        row.set("everyUnit", p.person.unit.isEmpty());
        row.set("csrf", who.csrf.toStdString());
        rows.push_back(row);
    }
    PageData absent = PageData::type::list;
    for (const MissingPerson& m : missing) {
        PageData row;
        row.set("name", text(m.name));
        row.set("unit", text(m.unit));
        absent.push_back(row);
    }
    PageData data;
    data.set("people", rows);
    data.set("missing", absent);
    data.set("csrf", who.csrf.toStdString());
    data.set("name", text(typed.name));
    data.set("unit", text(typed.unit));
    data.set("email", text(typed.email));
    // Only 200 counts as success: the 400 for bad input and the 404 for an address already gone
    // are both shown as danger.
    if (!message.isEmpty()) {
        data.set("message", text(message));
        data.set("kind", status == 200 ? "success" : "danger");
    }
    sendPage(response, status, "people", QStringLiteral("Ответственные"), data, &who);
}

// The handlers outlive this call. They hold `this`, so the WebApp must exist as long as requests
// are served, and they hold `typed` by copy because the local lambda is gone when a request
// arrives.
void WebApp::installPeoplePages(httplib::Server& server)
{
    server.Get("/people", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (who && directorateOnly(*who, response)) {
            peoplePage(response, *who, 200, {}, {});
        }
    });

    // A form's fields as one person; the limits are the command line's.
    const auto typed = [](const httplib::Request& request) {
        // A missing field reads as an empty string. simplified() also collapses inner spaces, so
        // "Depot   2" and "Depot 2" name the same unit when adding and removing; the email is only
        // trimmed, so a space inside it stays for PersonProblem to see.
        return Person{QString::fromStdString(request.get_param_value("name")).simplified(),
                      QString::fromStdString(request.get_param_value("unit")).simplified(),
                      QString::fromStdString(request.get_param_value("email")).trimmed()};
    };

    server.Post("/people",
                [this, typed](const httplib::Request& request, httplib::Response& response) {
                    const std::optional<SignedIn> who = requireForm(request, response);
                    if (!who || !directorateOnly(*who, response)) {
                        return;
                    }
                    const Person person = typed(request);
                    // Checked before the store is asked for, so a rejected person writes nothing;
                    // the form returns with status 400 and the tidied values.
                    if (const QString problem = PersonProblem(person); !problem.isEmpty()) {
                        peoplePage(response, *who, 400, problem, person);
                        return;
                    }
                    QString error;
                    ActStore* store = m_directorate.store(error);
                    bool added = false;
                    if (!store || !store->putPerson(person, added)) {
                        // A null store has its reason in `error`, while a failed write leaves it
                        // in the store, so the text is taken from where the step failed.
                        failed(response, store ? store->error() : error, &*who, false);
                        return;
                    }
                    peoplePage(response, *who, 200,
                               (added ? QStringLiteral("Адрес «%1» записан.")
                                      : QStringLiteral("Адрес «%1» изменён."))
                                   .arg(person.name),
                               {});
                });

    server.Post("/people/remove",
                [this, typed](const httplib::Request& request, httplib::Response& response) {
                    const std::optional<SignedIn> who = requireForm(request, response);
                    if (!who || !directorateOnly(*who, response)) {
                        return;
                    }
                    // The record is looked up by name and unit; the email plays no part, and
                    // PersonProblem is not run because nothing is stored.
                    const Person person = typed(request);
                    QString error;
                    ActStore* store = m_directorate.store(error);
                    bool removed = false;
                    if (!store || !store->removePerson(person.name, person.unit, removed)) {
                        failed(response, store ? store->error() : error, &*who, false);
                        return;
                    }
                    // `removed` is false when there was nothing to remove, as when the same form
                    // is sent twice: the first gets 200, the second 404, both with the current
                    // list.
                    peoplePage(response, *who, removed ? 200 : 404,
                               removed ? QStringLiteral("Адрес «%1» удалён.").arg(person.name)
                                       : QStringLiteral("Адреса «%1» уже нет.").arg(person.name),
                               {});
                });
}

} // namespace dorvant::server
