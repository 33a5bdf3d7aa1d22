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

// Where the program's standard output goes.
enum class CliOutput
{
    Pipe,   // read back into CliRun::out
    Full,   // /dev/full: every write fails with "no space left"
    Closed, // not open at all
};

inline CliRun cli(const QStringList& args, CliOutput output = CliOutput::Pipe,
                  const QString& workingFolder = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    if (output == CliOutput::Closed) {
        process.start(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"),
                                  QStringLiteral(DORVANT_CLI)} +
                          args);
    } else {
        if (output == CliOutput::Full) {
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
        }
        process.start(QStringLiteral(DORVANT_CLI), args);
    }
    CliRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
