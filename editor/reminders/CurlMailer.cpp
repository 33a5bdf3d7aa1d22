/*
 * Delivers messages over SMTP with a libcurl handle that the first send() creates, later calls
 * reuse and a Failed result discards. All that libcurl points at during a transfer (body, read
 * position, replies, error text) lives in State, on the heap, so the addresses hold for the
 * mailer's whole life. The debug callback collects the server's replies, and send() weighs the
 * first refusal among them against libcurl's result to choose between Refused and Failed. The
 * address check stands apart: send() does not call it, so callers check the url first.
 */
#include "editor/reminders/CurlMailer.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

namespace dorvant {

QString SmtpUrlProblem(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    // Shown without what could be a password.
    const QString shown =
        parsed.isValid() ? parsed.toString(QUrl::RemoveUserInfo) : QStringLiteral("…");
    if (!parsed.isValid() ||
        (parsed.scheme() != QLatin1String("smtp") && parsed.scheme() != QLatin1String("smtps"))) {
        return QStringLiteral("ждёт адрес smtp://УЗЕЛ:ПОРТ или smtps://УЗЕЛ:ПОРТ, а не «%1»")
            .arg(shown);
    }
    if (parsed.host().isEmpty()) {
        return QStringLiteral("в адресе «%1» не указан узел").arg(shown);
    }
    if (!parsed.userInfo().isEmpty()) {
        // A password there would reach the process list and the logs.
        return QStringLiteral("имя и пароль в адресе не принимаются: --smtp-user и "
                              "--smtp-password-file");
    }
    return {};
}

struct CurlMailer::State
{
    // settings last as long as the mailer; body, sent, replies and error belong to one message and
    // are reset at the start of each send().
    SmtpSettings settings;
    CURL* curl = nullptr;
    Replies replies;
    QByteArray body;
    qsizetype sent = 0;
    char error[CURL_ERROR_SIZE] = {};
};

CurlMailer::CurlMailer(SmtpSettings settings) : m_state(std::make_unique<State>())
{
    // A static local runs this once per process, at the first mailer built, and so before any
    // handle exists.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    m_state->settings = std::move(settings);
}

CurlMailer::~CurlMailer()
{
    // Null when nothing was sent yet or when the last send() failed and dropped the handle.
    if (m_state->curl) {
        curl_easy_cleanup(m_state->curl);
    }
    std::fill(m_state->settings.password.begin(), m_state->settings.password.end(), '\0');
}

namespace {

// The server's replies only (what it sends); what we send, the login among it, is never kept.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type == CURLINFO_HEADER_IN) {
        auto* state = static_cast<CurlMailer::Replies*>(user);
        // The first three characters are the reply code: "550 no such user" gives 550 and
        // "250-SIZE" gives 250, while text that is no number gives 0 and is not a refusal. A later
        // reply replaces `last` only, so `refusal` keeps the line that began the trouble.
        const QByteArray line = QByteArray(data, qsizetype(size)).trimmed().left(500);
        if (!line.isEmpty()) {
            state->last = line;
            if (state->refusal.isEmpty() && line.left(3).toInt() >= 400) {
                state->refusal = line;
            }
        }
    }
    return 0;
}

} // namespace

MailResult CurlMailer::send(const QString& from, const QString& to, const QByteArray& message)
{
    State& s = *m_state;
    if (!s.curl) {
        s.curl = curl_easy_init();
        if (!s.curl) {
            return {MailResult::Failed, QStringLiteral("libcurl не запустилась")};
        }
    }
    CURL* c = s.curl;
    s.body = message;
    s.sent = 0;
    s.replies = {};
    s.error[0] = '\0';
    const QByteArray url = s.settings.url.toUtf8();
    const QByteArray mailFrom = "<" + from.toUtf8() + ">";
    // libcurl keeps the list's pointer, not a copy, so the list must live until the transfer ends.
    curl_slist* recipients = curl_slist_append(nullptr, ("<" + to.toUtf8() + ">").constData());
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(s.body.size()));
    curl_easy_setopt(c, CURLOPT_READDATA, &s);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Each call hands over the next piece and 0 ends the upload: a body of
    // 20000 bytes read through a buffer of 16384 goes as 16384, 3616, 0.
    curl_easy_setopt(
        c, CURLOPT_READFUNCTION, +[](char* buffer, size_t size, size_t count, void* data) {
            auto* state = static_cast<State*>(data);
            const qsizetype n = std::min(qsizetype(size * count), state->body.size() - state->sent);
            std::memcpy(buffer, state->body.constData() + state->sent, size_t(n));
            state->sent += n;
            return size_t(n);
        });
    if (s.settings.startTls) {
        // TLS is required, not just tried: a server that does not offer it ends the transfer with
        // an error before any login.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    }
    if (!s.settings.user.isEmpty()) {
        // These bytes die with the block, long before the transfer; that works because libcurl
        // copies string options.
        const QByteArray user = s.settings.user.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s.settings.password.constData());
    }
    if (!s.settings.caFile.isEmpty()) {
        const QByteArray ca = s.settings.caFile.toLocal8Bit();
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    }
    // Thirty seconds to connect and five minutes for the whole transfer of one message; without
    // signals the timeouts work in a threaded program.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, s.error);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // for the replies only: onDebug keeps nothing else
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &s.replies);
    const CURLcode result = curl_easy_perform(c);
    // The handle outlives this call, so it must not be left pointing at the freed list.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(recipients);
    if (result == CURLE_OK) {
        return {MailResult::Sent, QString::fromUtf8(s.replies.last)};
    }
    const QString answer = QString::fromUtf8(s.replies.refusal);
    // 0 when no reply was a refusal, so a timeout falls through to Failed. A 550 to the recipient
    // is Refused and keeps the connection, but a 535 with CURLE_LOGIN_DENIED is Failed despite its
    // code.
    const int code = answer.left(3).toInt();
    const QString reason =
        QString::fromUtf8(s.error[0] ? s.error : curl_easy_strerror(result)).trimmed();
    // A refusal is the server's own answer to this message; a failed login or TLS, a server
    // closing (421) or no answer at all holds back every later message too.
    if (code >= 400 && code != 421 && result != CURLE_LOGIN_DENIED &&
        result != CURLE_USE_SSL_FAILED) {
        return {MailResult::Refused, answer};
    }
    curl_easy_cleanup(c); // a fresh connection for whatever comes next
    s.curl = nullptr;
    const QString what = result == CURLE_LOGIN_DENIED
                             ? QStringLiteral("почтовый сервер не принял вход (имя или пароль)")
                         : result == CURLE_USE_SSL_FAILED || result == CURLE_SSL_CONNECT_ERROR ||
                                 result == CURLE_PEER_FAILED_VERIFICATION
                             ? QStringLiteral("не удалось зашифровать связь с почтовым сервером")
                             : QStringLiteral("нет связи с почтовым сервером");
    // Both texts go in through one arg() call, so a "%1" in the server's answer is not taken for a
    // place to fill.
    return {MailResult::Failed,
            QStringLiteral("%1: %2").arg(what, answer.isEmpty() ? reason : answer)};
}

} // namespace dorvant
