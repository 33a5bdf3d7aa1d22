/*
 * Starts an external opener program with a file or address and turns its way of ending into
 * success or a Russian message. The process object is on the heap because it may outlive the call:
 * it is deleted here when the start fails or the program ends in time, otherwise through its own
 * finished signal, which needs a running event loop.
 */
#include "common/platform/DesktopOpener.h"

#include <QProcess>

namespace dorvant {

namespace {

// The exit statuses of xdg-open.
QString reasonOf(int exitCode, const QString& program)
{
    switch (exitCode) {
    case 2:
        return QStringLiteral("Файл не найден.");
    case 3:
        return QStringLiteral("На компьютере не настроена программа, которая открывает такие "
                              "файлы.");
    case 4:
        return QStringLiteral("Программа, которая открывает такие файлы, не смогла его открыть.");
    default:
        return QStringLiteral("Программа %1 завершилась с кодом %2.").arg(program).arg(exitCode);
    }
}

} // namespace

DesktopOpener::DesktopOpener(QString program, int verdictMs)
    : m_program(std::move(program)), m_verdictMs(verdictMs)
{
}

bool DesktopOpener::open(const QUrl& url, QString& error) const
{
    auto* process = new QProcess;
    process->setProgram(m_program);
    // One list element, so a path with spaces stays one argument without quoting.
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        error = QStringLiteral("Не удалось запустить программу %1: %2")
                    .arg(m_program, process->errorString());
        delete process;
        return false;
    }
    if (!process->waitForFinished(m_verdictMs)) {
        // The opened program runs in the opener's foreground; both go on after us.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    // The exit code means something only after a normal exit, so the status is tested first; code
    // 3, for example, then gets its own message from reasonOf().
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    if (!opened) {
        error = process->exitStatus() == QProcess::NormalExit
                    ? reasonOf(process->exitCode(), m_program)
                    : QStringLiteral("Программа %1 завершилась аварийно.").arg(m_program);
    }
    delete process;
    return opened;
}

} // namespace dorvant
