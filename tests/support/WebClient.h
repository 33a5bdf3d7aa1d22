/*
 * Sends requests to a server on the local machine and carries its cookies from one answer to the
 * next. The request methods share one path: stored cookies are joined into a Cookie header, the
 * request goes out, and the Set-Cookie lines of the answer update the map before the result is
 * returned. Cookies set during a sign-in are therefore sent by later requests from the same
 * object.
 */
#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <string>

// A client of the web service that keeps its cookies as a browser does (by name, cleared
// by Max-Age=0), and reads the hidden CSRF field of a page.
class WebClient
{
public:
    explicit WebClient(int port) : m_client(std::make_unique<httplib::Client>("127.0.0.1", port))
    {
        m_client->set_read_timeout(60);
    }

    httplib::Result get(const std::string& path, httplib::Headers headers = {})
    {
        addCookies(headers);
        auto r = m_client->Get(path, headers);
        keepCookies(r);
        return r;
    }
    httplib::Result post(const std::string& path, const httplib::Params& form,
                         httplib::Headers headers = {})
    {
        addCookies(headers);
        auto r = m_client->Post(path, headers, form);
        keepCookies(r);
        return r;
    }
    httplib::Result postBody(const std::string& path, const std::string& body,
                             const std::string& type, httplib::Headers headers = {})
    {
        addCookies(headers);
        auto r = m_client->Post(path, headers, body, type);
        keepCookies(r);
        return r;
    }

    // Signs in through the form, as a person does; the final status (303 when it worked).
    int signIn(const std::string& name, const std::string& password)
    {
        // The form page comes first because it carries the token; a cookie set with it is kept by
        // get() and goes back with the post.
        const std::string csrf = csrfOf(get("/login"));
        auto r = post("/login", {{"csrf", csrf}, {"name", name}, {"password", password}});
        // -1 means that no response came, which no HTTP status can be mistaken for.
        return r ? r->status : -1;
    }

    static std::string csrfOf(const httplib::Result& page)
    {
        if (!page) {
            return {};
        }
        const std::string marker = "name=\"csrf\" value=\"";
        const auto at = page->body.find(marker);
        if (at == std::string::npos) {
            return {};
        }
        // The value runs to the next quote: for value="ab1" the search starts at "a" and the
        // length is 3.
        const auto from = at + marker.size();
        return page->body.substr(from, page->body.find('"', from) - from);
    }

    std::map<std::string, std::string> cookies;

private:
    void addCookies(httplib::Headers& headers) const
    {
        std::string line;
        for (const auto& [name, value] : cookies) {
            line += (line.empty() ? "" : "; ") + name + "=" + value;
        }
        if (!line.empty()) {
            headers.emplace("Cookie", line);
        }
    }
    void keepCookies(const httplib::Result& r)
    {
        if (!r) {
            return;
        }
        const auto range = r->headers.equal_range("Set-Cookie");
        for (auto it = range.first; it != range.second; ++it) {
            const std::string& text = it->second;
            const auto eq = text.find('=');
            const auto end = text.find(';');
            const std::string name = text.substr(0, eq);
            // For "sid=x7; Path=/" eq is 3 and end is 6, so two characters, "x7", are taken.
            // Without a ";" end is npos, and substr stops at the end of the text.
            const std::string value = text.substr(eq + 1, end - eq - 1);
            if (text.find("Max-Age=0") != std::string::npos || value.empty()) {
                cookies.erase(name);
            } else {
                cookies[name] = value;
            }
        }
    }

    std::unique_ptr<httplib::Client> m_client;
};
