// Sign-in, sign-out and the password, as pages and as /api/login.
#include "server/web/WebApp.h"

#include "server/http/WebServer.h"
#include "server/logic/ResponseHeaders.h"
#include "server/logic/SessionTokens.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace dorvant::server {

namespace {

// The name is counted in UTF-16 units, the password in bytes: 1024 Latin letters fit, but only 512
// Cyrillic ones in UTF-8.
constexpr int kMaxName = 200;
constexpr int kMaxPassword = 1024;

// The HTTP status of a sign-in's outcome. There is no default label, so a compiler can warn when a
// new result is not handled; a failure of the service itself leaves the switch and gets 503.
int statusOf(SignInResult result)
{
    switch (result) {
    case SignInResult::Done:
        return 200;
    case SignInResult::Wrong:
        return 401;
    case SignInResult::Locked:
        return 429;
    case SignInResult::Failed:
        break;
    }
    return 503;
}

// The media type of a Content-Type header, without its parameters.
std::string mediaType(const httplib::Request& request)
{
    std::string type = request.get_header_value("Content-Type");
    // Without a semicolon find returns npos and the whole value is kept. "Application/JSON ;
    // charset=utf-8" is cut to "Application/JSON ", loses its trailing space and ends as
    // "application/json". A missing header gives an empty string, which equals no type.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') {
        type.pop_back();
    }
    for (char& c : type) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a plain char above 127 may be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return type;
}

} // namespace

// Draws the form for a first visit and again after a refused attempt. Each drawing makes a new
// token and replaces the cookie, so a form left open in another tab no longer matches. The name
// typed is filled in again, the password is not.
void WebApp::loginPage(const httplib::Request& request, httplib::Response& response, int status,
                       const QString& message, const QString& name)
{
    // Before a session there is no session token to tie the form to: the form's token is
    // also set as a SameSite cookie, and the two must match.
    const QByteArray csrf = NewToken();
    response.set_header("Set-Cookie", LoginFormCookie(csrf, httpsRequest(request)).toStdString());
    PageData data;
    data.set("csrf", csrf.toStdString());
    data.set("name", text(name));
    if (!message.isEmpty()) {
        data.set("message", text(message));
    }
    // The last argument is null because nobody is signed in on this page.
    sendPage(response, status, "login", QStringLiteral("Вход"), data, nullptr);
}

// The common end of both sign-ins, called once signIn has answered Done. The token travels only in
// the cookie; the JSON answer describes the account and does not repeat it.
void WebApp::finishSignIn(const httplib::Request& request, httplib::Response& response,
                          const QByteArray& token, bool api, const Account& account)
{
    WebServer::setLoggedUser(request, account.name.toUtf8());
    response.set_header(
        "Set-Cookie",
        SessionCookie(token, SignIn::kSessionSeconds, httpsRequest(request)).toStdString());
    if (api) {
        sendJson(response, 200,
                 QJsonDocument(
                     QJsonObject{{QStringLiteral("Name"), account.name},
                                 {QStringLiteral("Role"), account.role},
                                 {QStringLiteral("Units"), QJsonValue::fromVariant(account.units)}})
                     .toJson());
    } else {
        // 303 makes the browser fetch the next page with GET, so reloading it does not send the
        // password again.
        response.set_redirect("/", 303);
    }
}

void WebApp::installAccountPages(httplib::Server& server)
{
    server.Get("/login", [this](const httplib::Request& request, httplib::Response& response) {
        loginPage(request, response, 200, {}, {});
    });

    server.Post("/login", [this](const httplib::Request& request, httplib::Response& response) {
        const QByteArray formToken = QByteArray::fromStdString(request.get_param_value("csrf"));
        const QByteArray cookieToken = CookieValue(
            QByteArray::fromStdString(request.get_header_value("Cookie")), kLoginCookieName);
        const QString name = QString::fromStdString(request.get_param_value("name")).trimmed();
        // Checked before the password is looked at. SameToken refuses empty values, so a post with
        // neither cookie nor field ends here too. The answer carries a fresh form, and the user
        // can simply try again.
        if (!SameToken(formToken, cookieToken)) {
            loginPage(request, response, 403,
                      QStringLiteral("Форма входа устарела. Войдите ещё раз."), name);
            return;
        }
        const std::string password = request.get_param_value("password");
        // Values out of range get the text and status of a wrong password and never reach signIn,
        // which keeps its work on the password bounded.
        if (name.isEmpty() || name.size() > kMaxName || password.size() > kMaxPassword) {
            loginPage(request, response, 401, QStringLiteral("Неверное имя или пароль."), name);
            return;
        }
        const SignInAnswer answer =
            m_signIn.signIn(name, QByteArray::fromStdString(password), clientAddress(request));
        if (answer.result != SignInResult::Done) {
            // The technical error goes to the log, while the user sees only the text of
            // answer.message().
            if (answer.result == SignInResult::Failed) {
                std::fprintf(stderr, "dorvant-server: %s\n", answer.error.toUtf8().constData());
            }
            loginPage(request, response, statusOf(answer.result), answer.message(), name);
            return;
        }
        finishSignIn(request, response, answer.token, false, answer.account);
    });

    server.Post("/api/login", [this](const httplib::Request& request, httplib::Response& response) {
        // Only a JSON body: no cross-site form can send one, so no CSRF token is needed.
        if (mediaType(request) != "application/json") {
            sendJsonError(
                response, 415,
                QStringLiteral("Нужно тело application/json: {\"name\": ..., \"password\": ...}."));
            return;
        }
        QJsonParseError parseError;
        const QJsonDocument body =
            QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &parseError);
        // Reading the fields before the parse error is checked does no harm: a document that
        // failed to parse yields an empty object, whose values are undefined and so fail
        // isString().
        const QJsonValue nameValue = body.object().value(QStringLiteral("name"));
        const QJsonValue passwordValue = body.object().value(QStringLiteral("password"));
        if (parseError.error != QJsonParseError::NoError || !body.isObject() ||
            !nameValue.isString() || !passwordValue.isString()) {
            sendJsonError(response, 400,
                          QStringLiteral("Нужен объект JSON с полями name и password."));
            return;
        }
        const QString name = nameValue.toString().trimmed();
        const QByteArray password = passwordValue.toString().toUtf8();
        // The same limits as in the form. The password is measured after conversion to UTF-8, so
        // both ways in count bytes.
        if (name.isEmpty() || name.size() > kMaxName || password.size() > kMaxPassword) {
            sendJsonError(response, 401, QStringLiteral("Неверное имя или пароль."));
            return;
        }
        const SignInAnswer answer = m_signIn.signIn(name, password, clientAddress(request));
        if (answer.result != SignInResult::Done) {
            if (answer.result == SignInResult::Failed) {
                std::fprintf(stderr, "dorvant-server: %s\n", answer.error.toUtf8().constData());
            }
            sendJsonError(response, statusOf(answer.result), answer.message());
            return;
        }
        finishSignIn(request, response, answer.token, true, answer.account);
    });

    // The sign-out behind both addresses. The route handlers hold copies of this lambda, since
    // they are called long after this function has returned.
    const auto signOut = [this](const httplib::Request& request, httplib::Response& response,
                                bool api) {
        // The JSON sign-out needs no token: no form of another site can send it.
        const std::optional<SignedIn> who =
            api ? requireSession(request, response) : requireForm(request, response);
        if (!who) {
            return;
        }
        QString error;
        // The session is ended on the server first and the cookie cleared after. If the database
        // fails, the browser keeps its cookie and the user can sign out again.
        if (!m_signIn.signOut(who->tokenDigest, error)) {
            failed(response, error, &*who, api);
            return;
        }
        // An empty token with a lifetime of zero seconds makes the browser drop the cookie.
        response.set_header("Set-Cookie",
                            SessionCookie({}, 0, httpsRequest(request)).toStdString());
        if (api) {
            sendJson(response, 200, "{}\n");
        } else {
            response.set_redirect("/login", 303);
        }
    };
    server.Post("/logout", [signOut](const httplib::Request& request, httplib::Response& response) {
        signOut(request, response, false);
    });
    server.Post("/api/logout", [signOut, this](const httplib::Request& request,
                                               httplib::Response& response) {
        // A JSON request, as /api/login: no form of another site can send it.
        if (mediaType(request) != "application/json") {
            sendJsonError(response, 415, QStringLiteral("Нужно тело application/json."));
            return;
        }
        signOut(request, response, true);
    });

    server.Get("/password", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireSession(request, response);
        if (!who) {
            return;
        }
        PageData data;
        data.set("csrf", who->csrf.toStdString());
        sendPage(response, 200, "password", QStringLiteral("Смена пароля"), data, &*who);
    });

    server.Post("/password", [this](const httplib::Request& request, httplib::Response& response) {
        const std::optional<SignedIn> who = requireForm(request, response);
        if (!who) {
            return;
        }
        // changePassword answers in three ways: a new session token on success, a message when the
        // user's input is refused, and an error when the service failed.
        QByteArray token;
        QString message;
        QString error;
        const bool changed = m_signIn.changePassword(
            *who, QByteArray::fromStdString(request.get_param_value("current")),
            QByteArray::fromStdString(request.get_param_value("new")),
            QByteArray::fromStdString(request.get_param_value("repeat")), token, message, error);
        // A failure of the service leaves here, so past this point an unchanged password means
        // refused input, shown with status 400.
        if (!changed && !error.isEmpty()) {
            failed(response, error, &*who, false);
            return;
        }
        // The session the page is drawn for. A change of password brings a new token, so the
        // session is read again and the form below carries the CSRF value of the new one. If that
        // reading fails, the page is still drawn with the details already held.
        SignedIn now = *who;
        PageData data;
        if (changed) {
            response.set_header(
                "Set-Cookie",
                SessionCookie(token, SignIn::kSessionSeconds, httpsRequest(request)).toStdString());
            SignedIn renewed;
            QString ignored;
            if (m_signIn.session(token, renewed, ignored)) {
                now = renewed;
            }
            data.set("kind", "success");
            data.set("message", "Пароль изменён. Другие сеансы этой учётной записи завершены.");
        } else {
            data.set("kind", "danger");
            data.set("message", text(message));
        }
        data.set("csrf", now.csrf.toStdString());
        sendPage(response, changed ? 200 : 400, "password", QStringLiteral("Смена пароля"), data,
                 &now);
    });
}

} // namespace dorvant::server
