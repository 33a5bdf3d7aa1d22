#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the built dorvant-cli as a user would; DORVANT_CLI is its path.
struct CliRun
{
    int exitCode = -1; // -1: it did not end normally
    QString out;
    QString err;
};

inline CliRun cli(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(DORVANT_CLI), args);
    CliRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
