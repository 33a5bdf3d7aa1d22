#include "server/logic/StaticAssets.h"

#include <QCryptographicHash>
#include <QFile>

// The service's own files are a resource of this static library, which the linker keeps
// only when asked for by name.
static void initialiseWebResources()
{
    Q_INIT_RESOURCE(web);
}

namespace dorvant::server {

namespace {

struct AssetSource
{
    const char* path; // as the pages ask for it
    const char* file; // a system file, or a resource of the service
    const char* contentType;
    const char* package; // the Debian package that ships it, or null for our own
};

const AssetSource kAssets[] = {
    {"/static/bootstrap.min.css", "/usr/share/javascript/bootstrap5/css/bootstrap.min.css",
     "text/css; charset=utf-8", "libjs-bootstrap5"},
    {"/static/bootstrap.bundle.min.js",
     "/usr/share/javascript/bootstrap5/js/bootstrap.bundle.min.js",
     "text/javascript; charset=utf-8", "libjs-bootstrap5"},
    {"/static/chart.min.js", "/usr/share/javascript/chart.js/chart.min.js",
     "text/javascript; charset=utf-8", "libjs-chart.js"},
    {"/static/dorvant.js", ":/web/dorvant.js", "text/javascript; charset=utf-8", nullptr},
    {"/static/dorvant.css", ":/web/dorvant.css", "text/css; charset=utf-8", nullptr},
};

} // namespace

bool StaticAssets::load(QString& error)
{
    initialiseWebResources();
    for (const AssetSource& source : kAssets) {
        QFile file(QString::fromUtf8(source.file));
        if (!file.open(QIODevice::ReadOnly)) {
            error =
                source.package
                    ? QStringLiteral("нет файла %1 (пакет %2): %3")
                          .arg(file.fileName(), QString::fromLatin1(source.package),
                               file.errorString())
                    : QStringLiteral("нет файла %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
        StaticAsset asset;
        asset.body = file.readAll();
        asset.contentType = source.contentType;
        asset.etag =
            '"' +
            QCryptographicHash::hash(asset.body, QCryptographicHash::Sha256).toHex().left(32) + '"';
        m_assets.insert(source.path, asset);
    }
    return true;
}

const StaticAsset* StaticAssets::find(const QByteArray& path) const
{
    const auto it = m_assets.constFind(path);
    return it == m_assets.constEnd() ? nullptr : &*it;
}

} // namespace dorvant::server
