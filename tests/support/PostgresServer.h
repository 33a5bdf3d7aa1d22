#pragma once

// A throwaway PostgreSQL server in a temporary folder, on a Unix socket only, stopped when
// the object goes (also when the test fails). As root the server runs as the `postgres`
// system account, as PostgreSQL demands.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <vector>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

class PostgresServer
{
public:
    PostgresServer() : m_dir(QStringLiteral("/tmp/dorvant-pg-XXXXXX")) {}
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;
    ~PostgresServer()
    {
        if (m_started) {
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("stop")});
        }
    }

    // False with the reason in `error`.
    bool start(QString& error)
    {
        if (!m_dir.isValid()) {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        if (::geteuid() == 0) {
            const passwd* account = ::getpwnam("postgres");
            if (!account || ::chown(QFile::encodeName(m_dir.path()).constData(), account->pw_uid,
                                    account->pw_gid) != 0) {
                error = QStringLiteral("no postgres account to run the server as");
                return false;
            }
        }
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-sync")},
                 &error)) {
            return false;
        }
        return resume(error);
    }

    // The server ended at once, as a crash or a lost machine ends it.
    bool crash()
    {
        m_started =
            !run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                            QStringLiteral("immediate"), QStringLiteral("stop")});
        return !m_started;
    }

    // Started again on the same data.
    bool resume(QString& error)
    {
        m_started =
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                 m_dir.filePath(QStringLiteral("log")), QStringLiteral("-o"),
                 QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(m_dir.path()),
                 QStringLiteral("start")},
                &error);
        return m_started;
    }

    // A new empty database on the server, as a libpq address.
    bool createDatabase(const QString& name, QString& address, QString& error)
    {
        if (!run(QStringLiteral("createdb"),
                 {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-U"),
                  QStringLiteral("postgres"), name},
                 &error)) {
            return false;
        }
        address = QStringLiteral("postgresql:///%1?host=%2&user=postgres").arg(name, m_dir.path());
        return true;
    }

    // Statements run on a database of the server (psql), for a test to shape what it finds.
    bool execute(const QString& database, const QString& sql, QString& error)
    {
        const QString psql = QStringLiteral("/usr/lib/postgresql/15/bin/psql");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(psql, {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-U"),
                             QStringLiteral("postgres"), QStringLiteral("-d"), database,
                             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                             QStringLiteral("-q"), QStringLiteral("-c"), sql});
        const bool ok = process.waitForFinished(120000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok) {
            error = QStringLiteral("psql failed: %1 %2")
                        .arg(process.errorString(), QString::fromLocal8Bit(process.readAll()));
        }
        return ok;
    }

    // The rows of a query, one a line, columns split by "|" (psql -At).
    bool select(const QString& database, const QString& sql, QString& out, QString& error)
    {
        QProcess process;
        process.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
                      {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-U"),
                       QStringLiteral("postgres"), QStringLiteral("-d"), database,
                       QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                       QStringLiteral("-At"), QStringLiteral("-c"), sql});
        const bool ok = process.waitForFinished(120000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        out = QString::fromUtf8(process.readAllStandardOutput());
        if (!ok) {
            error = QStringLiteral("psql failed: %1 %2")
                        .arg(process.errorString(),
                             QString::fromLocal8Bit(process.readAllStandardError()));
        }
        return ok;
    }

    // The folder of the server's Unix socket (its "host").
    QString socketFolder() const { return m_dir.path(); }

    // The postmaster and every process it started, for a test to freeze (SIGSTOP) and
    // thaw them.
    std::vector<pid_t> processes() const
    {
        QFile pidFile(data() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) {
            return {};
        }
        const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
        std::vector<pid_t> out{postmaster};
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) {
                continue;
            }
            // "pid (name) state ppid ...": the name may hold spaces, the last ")" ends it.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[1].toInt() == postmaster) {
                out.push_back(pid_t(entry.toInt()));
            }
        }
        return out;
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }

    bool run(const QString& tool, const QStringList& args, QString* error = nullptr)
    {
        const QString path = QStringLiteral("/usr/lib/postgresql/15/bin/") + tool;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setWorkingDirectory(m_dir.path());
        if (::geteuid() == 0) {
            process.start(QStringLiteral("runuser"),
                          QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                      QStringLiteral("--"), path} +
                              args);
        } else {
            process.start(path, args);
        }
        const bool ok = process.waitForFinished(120000) &&
                        process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        if (!ok && error) {
            *error =
                QStringLiteral("%1 failed: %2 %3")
                    .arg(tool, process.errorString(), QString::fromLocal8Bit(process.readAll()));
        }
        return ok;
    }

    QTemporaryDir m_dir;
    bool m_started = false;
};
