// The Debian package as Debian's own tools see it, built from this build's programs.
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString& program, const QStringList& args, const QString& folder = {},
                      int timeoutMs = 600000)
{
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, args);
    ProgramRun result;
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
    return result;
}

// The subcommands that `dorvant-cli --help` lists under "Команды:".
QSet<QString> helpCommands()
{
    const ProgramRun help = runProgram(QStringLiteral(DORVANT_CLI), {QStringLiteral("--help")});
    QSet<QString> names;
    bool listing = false;
    for (const QString& line : help.out.split(QLatin1Char('\n'))) {
        if (line == QStringLiteral("Команды:")) {
            listing = true;
        } else if (listing && line.startsWith(QStringLiteral("  "))) {
            names << line.trimmed().section(QLatin1Char(' '), 0, 0);
        } else if (listing) {
            listing = false;
        }
    }
    return names;
}

// The subcommands that the manual page describes: the first word after each ".TP" of its
// command section.
QSet<QString> manualCommands()
{
    const QStringList lines =
        QString::fromUtf8(readAll(QStringLiteral(DORVANT_CLI_MANUAL))).split(QLatin1Char('\n'));
    QSet<QString> names;
    bool inCommands = false;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral(".SH"))) {
            inCommands = lines[i] == QStringLiteral(".SH КОМАНДЫ");
        } else if (inCommands && lines[i] == QStringLiteral(".TP") &&
                   lines[i + 1].startsWith(QStringLiteral(".B "))) {
            names << lines[i + 1].mid(3).section(QLatin1Char(' '), 0, 0);
        }
    }
    return names;
}

TEST(Package, TheManualPageDescribesEverySubcommandOfTheHelp)
{
    const QSet<QString> help = helpCommands();
    EXPECT_GE(help.size(), 14);
    EXPECT_EQ(manualCommands(), help);
}

TEST(Package, LintianFindsNothingToSay)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const ProgramRun cpack = runProgram(
        QStringLiteral("cpack"),
        {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
         QStringLiteral(DORVANT_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()},
        out.path());
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("*.deb")});
    ASSERT_EQ(debs.size(), 1) << cpack.out.toStdString();
    const QString deb = out.filePath(debs.first());
    EXPECT_TRUE(debs.first().startsWith(QStringLiteral("dorvant_1.2.0-1_"))) << deb.toStdString();

    // What `apt show` prints: a summary and a description of several lines.
    const ProgramRun field = runProgram(QStringLiteral("dpkg-deb"),
                                        {QStringLiteral("-f"), deb, QStringLiteral("Description")});
    EXPECT_GE(field.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4)
        << field.out.toStdString();

    const ProgramRun lintian =
        runProgram(QStringLiteral("lintian"),
                   {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                    QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
    EXPECT_EQ(lintian.exitCode, 0) << lintian.out.toStdString() << lintian.err.toStdString();
    const QRegularExpression complaint(QStringLiteral("^[EW]: "),
                                       QRegularExpression::MultilineOption);
    EXPECT_FALSE(complaint.match(lintian.out).hasMatch()) << lintian.out.toStdString();
}

} // namespace
