#include "server/web/PageTemplates.h"

#include <QFile>

static void initialisePageResources()
{
    Q_INIT_RESOURCE(templates);
}

namespace dorvant::server {

namespace {
const char* const kNames[] = {"layout", "login", "password", "error", "units",
                              "unit",   "list",  "act",      "search"};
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
    // A template is rendered by many threads at once; its render keeps no state between
    // calls, but is not const, so each call works on a copy.
    kainjow::mustache::mustache tmpl = m_templates.at(name);
    return tmpl.render(data);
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
