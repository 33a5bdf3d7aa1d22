#pragma once

#include <kainjow/mustache.hpp>

#include <QString>

#include <map>
#include <string>

namespace dorvant::server {

using PageData = kainjow::mustache::data;

// A value for a page: every text goes through here, so invalid UTF-8 from a request or a
// file reaches the page as replacement characters; the templates escape it.
inline PageData text(const QString& value)
{
    return PageData(value.toStdString());
}
inline PageData number(qint64 value)
{
    return PageData(std::to_string(value));
}

// The pages' templates (web/templates/*.html), read once and kept.
class PageTemplates
{
public:
    // False with `error` when a template is missing or does not parse.
    bool load(QString& error);
    // The page `name` with `data`, inside the layout with its title and the account's menu
    // (`account` null on the sign-in page).
    std::string page(const char* name, const QString& title, const PageData& data,
                     const PageData* account) const;
    std::string render(const char* name, const PageData& data) const;

private:
    std::map<std::string, kainjow::mustache::mustache> m_templates;
};

} // namespace dorvant::server
