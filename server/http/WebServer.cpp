#include "server/http/WebServer.h"

#include "server/logic/AccessLog.h"
#include "server/logic/ResponseHeaders.h"

#include <httplib.h>

#include <QDateTime>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

namespace dorvant::server {

namespace {

constexpr size_t kMaxBody = 64 * 1024; // sign-in and password forms only
constexpr size_t kMaxHeaders = 64;
// cpp-httplib keeps a worker per open connection until it is idle for the keep-alive time:
// more workers than the clients a directorate has at once (50), each with a small stack
// (main() sets it) and little of its own, and idle connections let go after 2 s.
constexpr size_t kWorkers = 64;
constexpr time_t kKeepAliveSeconds = 2;
constexpr int kPendingConnections = 256;
// The log's user, by the request it belongs to; a request is answered by one thread.
thread_local QByteArray t_loggedUser;

std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}

void writeAccessLog(const httplib::Request& request, const httplib::Response& response)
{
    AccessRecord record;
    record.address = QByteArray::fromStdString(request.remote_addr);
    record.user = t_loggedUser.isEmpty() ? QByteArray("-") : t_loggedUser;
    t_loggedUser.clear();
    record.time = QDateTime::currentDateTime();
    record.method = QByteArray::fromStdString(request.method);
    record.target = QByteArray::fromStdString(request.path);
    record.version = QByteArray::fromStdString(request.version);
    record.status = response.status;
    record.bytes = static_cast<qint64>(response.body.size());
    record.referer = QByteArray::fromStdString(request.get_header_value("Referer"));
    record.userAgent = QByteArray::fromStdString(request.get_header_value("User-Agent"));
    const QByteArray line = CombinedLogLine(record);
    const std::lock_guard lock(logMutex());
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void plainError(httplib::Response& response, int status, const char* text)
{
    response.status = status;
    response.set_content(text, "text/plain; charset=utf-8");
}

} // namespace

WebServer::WebServer() = default;
WebServer::~WebServer() = default;

void WebServer::setLoggedUser(const httplib::Request&, const QByteArray& user)
{
    t_loggedUser = user;
}

bool WebServer::open(const ListenAddress& address, const TlsFiles& tls, QString& error)
{
    if (!m_assets.load(error)) {
        return false;
    }
    if (tls.enabled()) {
        auto ssl = std::make_unique<httplib::SSLServer>(tls.certificate.toLocal8Bit().constData(),
                                                        tls.key.toLocal8Bit().constData());
        if (!ssl->is_valid()) {
            error = QStringLiteral("не удалось загрузить сертификат %1 и ключ %2")
                        .arg(tls.certificate, tls.key);
            return false;
        }
        m_server = std::move(ssl);
        m_https = true;
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    installCommon();
    m_server->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    int listening = -1;
    // The library's own options share the port (SO_REUSEPORT) with another service that
    // listens on it, which then answered half the requests while this one said it listens:
    // only a port left by a stopped service is taken again.
    m_server->set_socket_options([&listening](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = socket;
    });
    const std::string host = address.host.toStdString();
    if (address.host.contains(QLatin1Char(':'))) {
        m_server->set_address_family(AF_INET6);
    }
    const int bound = address.port == 0
                          ? m_server->bind_to_any_port(host)
                          : (m_server->bind_to_port(host, address.port) ? address.port : -1);
    if (bound <= 0) {
        error = QStringLiteral("не удалось занять %1:%2: %3")
                    .arg(address.host)
                    .arg(address.port)
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The library's queue of connections not yet accepted holds 5 (its build decides):
    // clients that reconnect together, each after its hundredth request, overflowed it and
    // waited a second or more for their connection to be tried again. Listening again
    // makes the queue longer.
    if (listening >= 0) {
        ::listen(listening, kPendingConnections);
    }
    m_port = bound;
    return true;
}

void WebServer::installCommon()
{
    httplib::Headers defaults;
    for (const auto& [name, value] : SecurityHeaders(m_https)) {
        defaults.emplace(name.toStdString(), value.toStdString());
    }
    m_server->set_default_headers(defaults);
    m_server->set_payload_max_length(kMaxBody);
    m_server->set_read_timeout(10);
    m_server->set_write_timeout(30);
    m_server->set_keep_alive_max_count(100);
    m_server->set_keep_alive_timeout(kKeepAliveSeconds);
    m_server->set_tcp_nodelay(true);
    m_server->set_logger(writeAccessLog);
    m_server->set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            t_loggedUser.clear();
            if (request.headers.size() > kMaxHeaders) {
                plainError(response, 431, "Слишком много заголовков.");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    m_server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            plainError(response, 500, "Внутренняя ошибка сервера.");
        });
    m_server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) {
            return; // a handler already said why
        }
        switch (response.status) {
        case 404:
            plainError(response, 404, "Страница не найдена.");
            break;
        case 413:
            plainError(response, 413, "Запрос слишком велик.");
            break;
        case 414:
            plainError(response, 414, "Адрес слишком длинный.");
            break;
        case 400:
            plainError(response, 400, "Неверный запрос.");
            break;
        default:
            break;
        }
    });
    m_server->Get(R"(/static/[A-Za-z0-9._-]+)", [this](const httplib::Request& request,
                                                       httplib::Response& response) {
        const StaticAsset* asset = m_assets.find(QByteArray::fromStdString(request.path));
        if (!asset) {
            plainError(response, 404, "Страница не найдена.");
            return;
        }
        response.set_header("Cache-Control", "public, max-age=86400");
        response.set_header("ETag", asset->etag.toStdString());
        if (request.get_header_value("If-None-Match") == asset->etag.toStdString()) {
            response.status = 304;
            return;
        }
        response.set_content(asset->body.constData(), static_cast<size_t>(asset->body.size()),
                             asset->contentType.toStdString());
    });
}

void WebServer::run()
{
    m_server->listen_after_bind();
}

void WebServer::stop()
{
    m_server->stop();
}

void StopOnTerminationSignals(WebServer& server)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::thread([stopSignals, &server] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    }).detach();
}

} // namespace dorvant::server
