/*
 * Parses the page templates built into the program once, in load(), and renders them to HTML.
 * page() goes through render() twice: first the named template, then the layout with that result
 * as its body. load() must succeed before the first rendering and must not run beside one, since
 * the map is read without a lock.
 */
#include "server/web/PageTemplates.h"

#include <QFile>

// Stays outside the namespace: Q_INIT_RESOURCE declares a function that must resolve globally, so
// inside dorvant::server it would not link.
static void initialisePageResources()
{
    Q_INIT_RESOURCE(templates);
}

namespace dorvant::server {

namespace {
const char* const kNames[] = {"layout", "login", "password", "error",  "units",
                              "unit",   "list",  "act",      "search", "people"};
}

bool PageTemplates::load(QString& error)
{
    initialisePageResources();
    for (const char* name : kNames) {
        QFile file(QStringLiteral(":/web/templates/%1.html").arg(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("нет шаблона страницы %1").arg(file.fileName());
            return false;
        }
        kainjow::mustache::mustache tmpl(file.readAll().toStdString());
        if (!tmpl.is_valid()) {
            error = QStringLiteral("шаблон %1: %2")
                        .arg(file.fileName(), QString::fromStdString(tmpl.error_message()));
            return false;
        }
        m_templates.emplace(name, std::move(tmpl));
    }
    return true;
}

std::string PageTemplates::render(const char* name, const PageData& data) const
{
    // Rendering walks the parsed template through non-const references: each serving thread
    // keeps its own copies, made at its first page rather than at every page.
    thread_local std::map<std::pair<const PageTemplates*, std::string>, kainjow::mustache::mustache>
        copies;
    auto it = copies.find({this, name});
    if (it == copies.end()) {
        // at() throws std::out_of_range for a name that is not in kNames, so a new page needs its
        // name added there.
        it = copies.emplace(std::pair{this, std::string(name)}, m_templates.at(name)).first;
    }
    return it->second.render(data);
}

std::string PageTemplates::page(const char* name, const QString& title, const PageData& data,
                                const PageData* account) const
{
    PageData layout;
    layout.set("title", title.toStdString());
    layout.set("body", render(name, data));
    if (account) {
        layout.set("account", *account);
    }
    return render("layout", layout);
}

} // namespace dorvant::server
