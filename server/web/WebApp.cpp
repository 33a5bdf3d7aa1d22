/*
 * Holds the steps the route handlers share, from checking a request's session to writing its
 * answer. load has to succeed before pages are served, since sendPage renders from the templates
 * it reads; install then puts the handlers on the server. A handler that needs a session starts
 * with requireSession or requireForm, and an empty result means the response is already filled.
 * Pages end in sendPage and JSON in sendJson, while refuse and failed choose between the two by
 * their `api` flag.
 */
#include "server/web/WebApp.h"

#include "server/http/WebServer.h"
#include "server/logic/ResponseHeaders.h"
#include "server/logic/SessionTokens.h"

#include <httplib.h>

#include <malloc.h>

#include <atomic>

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace dorvant::server {

// m_signIn keeps a reference to m_directorate, so m_directorate must stay declared before it in
// the class.
WebApp::WebApp(const AppOptions& options)
    : m_options(options), m_directorate(options.database), m_signIn(m_directorate)
{
}

void WebApp::ReturnFreedMemory()
{
    static std::atomic<qint64> last{0};
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64 before = last.load();
    // Of several threads that read the same old time, the exchange lets one through and the rest
    // skip the trim. With `last` at 5000, a call at 5900 does nothing and one at 6000 trims.
    if (now - before >= 1000 && last.compare_exchange_strong(before, now)) {
        malloc_trim(0);
    }
}

bool WebApp::load(QString& error)
{
    return m_templates.load(error);
}

void WebApp::install(httplib::Server& server)
{
    installAccountPages(server);
    installUnitPages(server);
    installActPages(server);
    installPeoplePages(server);
    installSearchPages(server);
}

// Worked out anew at each call, so a server running past midnight moves to the next day, and to
// new cache keys, by itself.
DayNumber WebApp::today() const
{
    return m_options.today != 0 ? m_options.today : dayNumber(QDate::currentDate());
}

// The forwarded header counts only from a peer on this machine, since any client can send one.
bool WebApp::httpsRequest(const httplib::Request& request) const
{
    if (m_options.https) {
        return true;
    }
    const bool local = request.remote_addr == "127.0.0.1" || request.remote_addr == "::1";
    return local && request.get_header_value("X-Forwarded-Proto") == "https";
}

QString WebApp::clientAddress(const httplib::Request& request) const
{
    const bool local = request.remote_addr == "127.0.0.1" || request.remote_addr == "::1";
    const std::string forwarded = request.get_header_value("X-Real-IP");
    // An overlong or absent header falls back to the peer's address; an IPv6 address in text has
    // at most 45 characters, so real ones fit.
    if (local && !forwarded.empty() && forwarded.size() < 64) {
        return QString::fromStdString(forwarded);
    }
    return QString::fromStdString(request.remote_addr);
}

std::optional<SignedIn> WebApp::requireSession(const httplib::Request& request,
                                               httplib::Response& response)
{
    // rfind with position 0 looks at the start of the path only, so this is a prefix test.
    const bool api = request.path.rfind("/api/", 0) == 0;
    const QByteArray token = CookieValue(
        QByteArray::fromStdString(request.get_header_value("Cookie")), kSessionCookieName);
    SignedIn who;
    QString error;
    if (m_signIn.session(token, who, error)) {
        WebServer::setLoggedUser(request, who.account.name.toUtf8());
        return who;
    }
    // session() returns false both for no session and for a database failure; only the second sets
    // `error`, and it must not send a signed-in user to the login page.
    if (!error.isEmpty()) {
        failed(response, error, nullptr, api);
    } else if (api) {
        sendJsonError(response, 401, QStringLiteral("Нужно войти: POST /api/login."));
    } else {
        // 303 makes the browser fetch /login with GET even when the refused request was a POST.
        response.set_redirect("/login", 303);
    }
    return std::nullopt;
}

// The form sends back the token that sendPage put into the page's account data. A missing field
// gives empty bytes and is compared like any other value.
bool WebApp::checkCsrf(const httplib::Request& request, const SignedIn& who)
{
    const QByteArray sent = QByteArray::fromStdString(request.get_param_value("csrf"));
    return SameToken(sent, who.csrf);
}

std::optional<SignedIn> WebApp::requireForm(const httplib::Request& request,
                                            httplib::Response& response)
{
    std::optional<SignedIn> who = requireSession(request, response);
    if (who && !checkCsrf(request, *who)) {
        sendError(response, 403,
                  QStringLiteral("Запрос отклонён: форма устарела. Обновите страницу."), &*who);
        return std::nullopt;
    }
    return who;
}

// Without `who` the template gets no account at all, as for an error raised before the session is
// known.
void WebApp::sendPage(httplib::Response& response, int status, const char* name,
                      const QString& title, const PageData& data, const SignedIn* who)
{
    PageData account;
    if (who) {
        account.set("name", who->account.name.toStdString());
        account.set("csrf", who->csrf.toStdString());
        account.set("directorate", who->account.directorate());
    }
    response.status = status;
    // Pages carry the account's data and CSRF token, so no cache may keep them.
    response.set_header("Cache-Control", "no-store");
    response.set_content(m_templates.page(name, title, data, who ? &account : nullptr),
                         "text/html; charset=utf-8");
}

void WebApp::sendError(httplib::Response& response, int status, const QString& message,
                       const SignedIn* who)
{
    PageData data;
    data.set("message", message.toStdString());
    sendPage(response, status, "error", QStringLiteral("Ошибка"), data, who);
}

void WebApp::sendJson(httplib::Response& response, int status, const QByteArray& json)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(json.constData(), static_cast<size_t>(json.size()),
                         "application/json; charset=utf-8");
}

void WebApp::sendJsonError(httplib::Response& response, int status, const QString& message)
{
    sendJson(response, status,
             QJsonDocument(QJsonObject{{QStringLiteral("Error"), message}}).toJson());
}

void WebApp::refuse(httplib::Response& response, int status, const QString& message,
                    const SignedIn& who, bool api)
{
    if (api) {
        sendJsonError(response, status, message);
    } else {
        sendError(response, status, message, &who);
    }
}

// `who` is null when reading the session itself failed; the page is then made without an account.
void WebApp::failed(httplib::Response& response, const QString& error, const SignedIn* who,
                    bool api)
{
    // The reason goes to the log (never with a password: the store masks them), the user
    // gets a plain message.
    std::fprintf(stderr, "dorvant-server: %s\n", error.toUtf8().constData());
    const QString message = QStringLiteral("База актов сейчас недоступна. Попробуйте позже.");
    if (api) {
        sendJsonError(response, 503, message);
    } else {
        sendError(response, 503, message, who);
    }
}

} // namespace dorvant::server
