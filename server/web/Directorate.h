#pragma once

#include "common/text/Dates.h"
#include "editor/database/Accounts.h"
#include "editor/database/ActStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace dorvant::server {

// One unit as the start page and /api/units show it.
struct UnitRow
{
    QString name;
    qint64 acts = 0;
    qint64 open = 0;
    qint64 overdue = 0;
    qint64 late = 0;
    qint64 dueSoon = 0;
    qint64 lastSync = 0; // seconds since 1970, 0 when never
};

// The acts database as the service reads it: one connection per serving thread, opened at
// its first request, so that requests never wait for each other's connection.
class Directorate
{
public:
    explicit Directorate(QString target);

    // This thread's connection; null with `error` when it cannot be opened.
    ActStore* store(QString& error);

    // The units an account may see that the database holds, by name.
    bool visibleUnits(const Account& account, QStringList& out, QString& error);

    const QString& target() const { return m_target; }

private:
    QString m_target;
};

} // namespace dorvant::server
