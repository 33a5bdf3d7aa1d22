#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <signal.h>

// The built dorvant-server (DORVANT_SERVER) on 127.0.0.1 and a free port, stopped when the
// test ends however it ends.
class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    // Starts it and waits for the line that names its port; false with what it said.
    bool start(const QStringList& args, QString& error)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(DORVANT_SERVER),
                        QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")} +
                            args);
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression ready(
            QStringLiteral("слушает https?://127\\.0\\.0\\.1:(\\d+)"));
        while (timer.elapsed() < 20000) {
            m_process.waitForReadyRead(200);
            m_err += QString::fromUtf8(m_process.readAllStandardError());
            const auto match = ready.match(m_err);
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return true;
            }
            if (m_process.state() == QProcess::NotRunning) {
                break;
            }
        }
        error = m_err.isEmpty() ? QStringLiteral("dorvant-server did not start") : m_err;
        return false;
    }
    int port() const { return m_port; }
    pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }
    // What it wrote to standard error so far (the access log).
    QString log()
    {
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }
    // SIGTERM, then its exit code (-1 when it had to be killed).
    int terminate(int waitMs = 20000)
    {
        if (m_process.state() == QProcess::NotRunning) {
            return m_process.exitCode();
        }
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(waitMs)) {
            stop();
            return -1;
        }
        log();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
    QString m_err;
    int m_port = 0;
};
