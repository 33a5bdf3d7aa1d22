/*
 * Starts a program as a process of its own and turns a failed start into a message.
 */
#include "common/platform/ProgramStarter.h"

#include <QDir>
#include <QProcess>

namespace dorvant {

bool StartProgram(const QString& programPath, const QString& workingFolder, QString& error)
{
    QProcess process;
    process.setProgram(programPath);
    process.setWorkingDirectory(workingFolder);
    // The detached child is not tied to `process`, whose destruction on return leaves it running.
    if (!process.startDetached()) {
        error = QStringLiteral("Не удалось запустить «%1»: %2")
                    .arg(QDir::toNativeSeparators(programPath), process.errorString());
        return false;
    }
    return true;
}

} // namespace dorvant
