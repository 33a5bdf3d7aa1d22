#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace dorvant::server {

struct StaticAsset
{
    QByteArray body;
    QByteArray contentType;
    QByteArray etag;
};

// The files the pages load, read once at start: Bootstrap and Chart.js from the system's
// JavaScript packages (the directorate's network has no internet) and the service's own
// script and style. Served only by their fixed names, so no address reaches another file.
class StaticAssets
{
public:
    // False with `error` naming the missing file and its package.
    bool load(QString& error);
    const StaticAsset* find(const QByteArray& path) const;

private:
    QHash<QByteArray, StaticAsset> m_assets;
};

} // namespace dorvant::server
