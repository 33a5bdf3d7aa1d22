#pragma once

// The test mail server (smtp_server.py on Debian's aiosmtpd) on 127.0.0.1 on a free port,
// stopped when the object goes, also when the test fails: its standard input closes with
// the process, and it is killed besides. SMTP_SERVER_SCRIPT is the script's path.

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

class SmtpServer
{
public:
    SmtpServer() = default;
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;
    ~SmtpServer() { stop(); }

    // Serves into `folder` (made when missing) with the script's options; false with the
    // reason in `error`.
    bool start(const QString& folder, const QStringList& options, QString& error)
    {
        stop();
        m_folder = folder;
        QDir().mkpath(folder);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(SMTP_SERVER_SCRIPT), QStringLiteral("serve"), folder} +
                options);
        if (!m_process.waitForStarted(10000)) {
            error = m_process.errorString();
            return false;
        }
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT ")) {
            error = QString::fromUtf8(line + m_process.readAllStandardError());
            stop();
            return false;
        }
        m_port = line.mid(5).toInt();
        return true;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel(); // it ends by itself
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }

    QString url() const { return QStringLiteral("smtp://127.0.0.1:%1").arg(m_port); }

    // The messages kept so far, in the order they came.
    QStringList messages() const
    {
        QStringList out;
        for (const QString& name :
             QDir(m_folder).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            out << m_folder + QLatin1Char('/') + name;
        }
        return out;
    }

    // A message as Python's email package reads it: type, from, to, recipients ([name,
    // address] each), subject, date, defects, parts (type, charset, text).
    static QJsonObject parse(const QString& path)
    {
        QProcess parser;
        parser.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(SMTP_SERVER_SCRIPT), QStringLiteral("parse"), path});
        parser.waitForFinished(30000);
        return QJsonDocument::fromJson(parser.readAllStandardOutput()).object();
    }

    // The envelope of a message: from, to, tls.
    static QJsonObject envelope(const QString& messagePath)
    {
        QFile file(QString(messagePath).replace(QStringLiteral(".eml"), QStringLiteral(".json")));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private:
    QProcess m_process;
    QString m_folder;
    int m_port = 0;
};
