#pragma once

#include "server/logic/ListenAddress.h"
#include "server/logic/StaticAssets.h"

#include <QString>

#include <functional>
#include <memory>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace dorvant::server {

struct TlsFiles
{
    QString certificate;
    QString key;
    bool enabled() const { return !certificate.isEmpty(); }
};

// The HTTP side of the service on cpp-httplib: a pool of threads so that a slow list never
// holds up another request, bounded requests, the security headers on every answer, the
// access log on standard error, the static files, and an orderly stop.
class WebServer
{
public:
    WebServer();
    ~WebServer();

    // Loads the static files and binds; false with a Russian `error`.
    bool open(const ListenAddress& address, const TlsFiles& tls, QString& error);
    int port() const { return m_port; }
    bool https() const { return m_https; }
    httplib::Server& routes() { return *m_server; }

    // Serves until stop(); requests in flight are answered before it returns.
    void run();
    void stop();

    // Who the access log names for a request (the signed-in account), set by the pages.
    static void setLoggedUser(const httplib::Request& request, const QByteArray& user);

private:
    void installCommon();

    std::unique_ptr<httplib::Server> m_server;
    StaticAssets m_assets;
    int m_port = 0;
    bool m_https = false;
};

// Blocks SIGTERM and SIGINT in every thread started after it and stops `server` from a
// thread of its own when one arrives. Called before the server's threads start.
void StopOnTerminationSignals(WebServer& server);

} // namespace dorvant::server
