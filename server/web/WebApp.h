#pragma once

#include "common/text/Dates.h"
#include "editor/database/QueryAnswers.h"
#include "server/logic/AnswerCache.h"
#include "server/logic/FairGate.h"
#include "server/web/ActDocuments.h"
#include "server/web/Directorate.h"
#include "server/web/PageTemplates.h"
#include "server/web/SignIn.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace dorvant::server {

struct AppOptions
{
    QString database;
    bool https = false;
    // Today for every page and answer; 0: the real date (the tests pin it).
    DayNumber today = 0;
};

// What an answer kept between requests weighs, roughly.
inline qint64 AnswerBytes(const QByteArray& answer)
{
    return answer.size();
}
inline qint64 AnswerBytes(const std::vector<UnitRow>& rows)
{
    return qint64(rows.size()) * 256;
}

// The pages and the JSON of the service, on the routes of a WebServer.
class WebApp
{
public:
    explicit WebApp(const AppOptions& options);
    ~WebApp() { stopReadingAhead(); }
    bool load(QString& error);
    void install(httplib::Server& server);
    // The start page and every unit's page read ahead now and after every change of the data,
    // on a thread of their own, every 5 s at most (ReadAhead.cpp); until stopReadingAhead.
    void startReadingAhead();
    void stopReadingAhead();

private:
    // What answers' making freed goes back to the system rather than staying in malloc's
    // pools; at most once a second, since it walks them all.
    static void ReturnFreedMemory();
    // A few requests read the database and build their answers at once, the others wait:
    // the work is bound by the processors, and each answer being built holds its memory.
    class ReadingSlot
    {
    public:
        explicit ReadingSlot(FairGate& gate) : m_slots(gate) { m_slots.acquire(); }
        ~ReadingSlot()
        {
            ReturnFreedMemory();
            m_slots.release();
        }
        ReadingSlot(const ReadingSlot&) = delete;
        ReadingSlot& operator=(const ReadingSlot&) = delete;

    private:
        FairGate& m_slots;
    };

    // Pages that need a session: the account, or an answer already given (sign-in page
    // for a page, 401 for /api/).
    std::optional<SignedIn> requireSession(const httplib::Request& request,
                                           httplib::Response& response);
    bool checkCsrf(const httplib::Request& request, const SignedIn& who);
    // A form's post: the session and its CSRF token (else 403, and nothing is done).
    std::optional<SignedIn> requireForm(const httplib::Request& request,
                                        httplib::Response& response);
    // The address the throttle counts: the peer, or the address a proxy on this machine
    // names (X-Real-IP), since the service listens on the loopback behind one.
    QString clientAddress(const httplib::Request& request) const;
    bool httpsRequest(const httplib::Request& request) const;
    DayNumber today() const;

    void sendPage(httplib::Response& response, int status, const char* name, const QString& title,
                  const PageData& data, const SignedIn* who);
    void sendError(httplib::Response& response, int status, const QString& message,
                   const SignedIn* who);
    void sendJson(httplib::Response& response, int status, const QByteArray& json);
    void sendJsonError(httplib::Response& response, int status, const QString& message);
    void failed(httplib::Response& response, const QString& error, const SignedIn* who, bool api);
    // A 4xx answer with its message: a page, or JSON for /api/.
    void refuse(httplib::Response& response, int status, const QString& message,
                const SignedIn& who, bool api);

    // Sign-in, sign-out, password (AccountPages.cpp).
    void installAccountPages(httplib::Server& server);
    void loginPage(const httplib::Request& request, httplib::Response& response, int status,
                   const QString& message, const QString& name);
    void finishSignIn(const httplib::Request& request, httplib::Response& response,
                      const QByteArray& token, bool api, const Account& account);
    // Units, lists and charts (UnitPages.cpp).
    void installUnitPages(httplib::Server& server);
    void installListPages(httplib::Server& server);
    // The answer of `query` for `request`, as it prints it.
    bool answer(const QueryRequest& request, QByteArray& json, QString& error);
    bool readAnswer(const QueryRequest& request, QByteArray& json, QString& error);
    // The start page's numbers of the units named, most overdue first.
    bool unitRows(const QStringList& names, DayNumber day, std::vector<UnitRow>& rows,
                  QString& error);
    bool readUnitRows(const QStringList& names, DayNumber day, std::vector<UnitRow>& rows,
                      QString& error);

public:
    // The answer of `key` made by `make` (bool(T&, QString&)) from the acts of `units`, or
    // the one an earlier request made while none of them has changed since (a sync of
    // another unit leaves it); null with `error`.
    template <typename T, typename Make>
    std::shared_ptr<const T> cached(QByteArray key, const QStringList& units, const Make& make,
                                    QString& error)
    {
        ActStore* store = m_directorate.store(error);
        QByteArray stamp;
        if (!store || !store->dataStamp(stamp, units)) {
            if (store) {
                error = store->error();
            }
            return nullptr;
        }
        key += '\n' + stamp;
        return m_cache.find<T>(key, [&](qint64& bytes) -> std::shared_ptr<const T> {
            const ReadingSlot slot(m_reading);
            auto made = std::make_shared<T>();
            if (!make(*made, error)) {
                return nullptr;
            }
            bytes = AnswerBytes(*made);
            return made;
        });
    }

private:
    // The units a request asks for (?unit=, or all the account sees); false after answering.
    bool unitsAsked(const httplib::Request& request, httplib::Response& response,
                    const SignedIn& who, bool api, QStringList& names);
    // ?today=, ?days=, ?months= as `query` reads them; false with the message for a 400.
    // 403 for a unit the account may not see, 404 for one the database does not hold;
    // false after answering.
    bool unitVisible(const QString& unit, const QStringList& visible, httplib::Response& response,
                     const SignedIn& who, bool api);
    // The rows of the start page for the units the account sees; false with `error`.
    bool visibleUnitRows(const SignedIn& who, std::vector<UnitRow>& rows, QString& error);
    static bool readOptions(const httplib::Request& request, DayNumber defaultToday,
                            QueryRequest& out, QString& message);
    // The options a page has when its address names none.
    static void defaultOptions(DayNumber today, QueryRequest& out);
    // What a unit's page shows for `query`'s options: its row and its dashboard's JSON.
    bool unitPageAnswers(const QString& unit, QueryRequest& query, std::vector<UnitRow>& rows,
                         QByteArray& stats, QString& error);
    // The responsible people's addresses, directorate accounts only (PeoplePages.cpp).
    void installPeoplePages(httplib::Server& server);
    // False after answering 403 to a unit account.
    bool directorateOnly(const SignedIn& who, httplib::Response& response);
    void peoplePage(httplib::Response& response, const SignedIn& who, int status,
                    const QString& message, const Person& typed);
    // Acts (ActPages.cpp).
    void installActPages(httplib::Server& server);
    bool actAsked(const httplib::Request& request, httplib::Response& response, const SignedIn& who,
                  bool api, StoredAct& act);
    // The picture of the address's digest (or its thumbnail) when the account sees a unit
    // whose act holds it; false after answering 404 or 403.
    bool photoAsked(const httplib::Request& request, httplib::Response& response,
                    const SignedIn& who, bool thumbnail, PhotoBlob& photo);
    // The act's photo folder as stored; false after answering.
    bool actPhotosOf(const StoredAct& act, httplib::Response& response, const SignedIn& who,
                     StoredActPhotos& out);

    // The search (SearchPages.cpp).
    void installSearchPages(httplib::Server& server);
    bool searchAsked(const httplib::Request& request, httplib::Response& response,
                     const SignedIn& who, bool api, SearchRequest& out, QString& message);
    bool search(const SearchRequest& request, QByteArray& json, std::vector<qint64>& acts,
                QString& error);

    // One round of reading ahead, unless `read` is still the data's stamp.
    void readAhead(QByteArray& read);
    bool stopping();

    AppOptions m_options;
    Directorate m_directorate;
    SignIn m_signIn;
    PageTemplates m_templates;
    // Small answers (a unit's numbers and charts, some kilobytes; costly to make) up to 64 KB
    // within 8 MB, lists, packed, within 32 MB (a unit's late list of 10,000 rows is some
    // 0.2 MB), each at most 10 minutes.
    AnswerCache m_cache{8 << 20, 32 << 20, 64 << 10, 10 * 60 * 1000};
    FairGate m_reading{2};
    std::thread m_readAhead;
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    bool m_stopping = false;
};

} // namespace dorvant::server
