// The Debian packages (the editor's and the web service's) as Debian's own tools and a
// desktop see them, built from this build's programs.
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// exitCode stays -1 when the program didn't start, timed out or crashed, so a check for 0 covers
// these cases as well.
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output; an empty folder leaves it in the test's own
// working directory. The default limit is ten minutes.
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
    // QProcess gives some error text even after a run that went well, so err is not empty on
    // success. Callers look for certain words in it or print it, and judge success by exitCode.
    result.err = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
    return result;
}

// The subcommands that `dorvant-cli --help` lists under "Команды:".
QSet<QString> helpCommands()
{
    // The heading has to match the whole line. From there each line indented by two spaces gives
    // its first word, and the first line without that indent, an empty one too, ends the list.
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

// The entries of one section of a manual page: the first word after each ".TP" (".B word").
QSet<QString> manualEntries(const QString& manual, const QString& section)
{
    const QStringList lines = QString::fromUtf8(readAll(manual)).split(QLatin1Char('\n'));
    QSet<QString> names;
    bool inSection = false;
    // The loop stops one line before the end because it looks at the line after each ".TP".
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral(".SH"))) {
            // Both `.SH OPTIONS` and `.SH "EXIT STATUS"` are understood: mid(4) drops the macro
            // and its space, then the quotes go, so callers pass the section's name without
            // quotes. Each further heading switches the section on or off again.
            QString heading = lines[i].mid(4);
            heading.remove(QLatin1Char('"'));
            inSection = heading == section;
        } else if (inSection && lines[i] == QStringLiteral(".TP") &&
                   lines[i + 1].startsWith(QStringLiteral(".B "))) {
            // `.B 0` gives "0"; of a longer entry only the word right after the macro is kept, so
            // arguments don't matter.
            names << lines[i + 1].mid(3).section(QLatin1Char(' '), 0, 0);
        }
    }
    return names;
}

// Both languages: every subcommand of the help, and every exit code the README names.
TEST(ManualPages, DescribeEverySubcommandAndExitCode)
{
    const QSet<QString> help = helpCommands();
    // A floor for the parser: if the heading in the help changed, helpCommands would return an
    // empty set, and the comparison below could pass against an equally empty manual section.
    EXPECT_GE(help.size(), 14);
    struct Page
    {
        const char* file;
        const char* commands;
        const char* exitCodes;
    };
    const Page pages[] = {
        {"en/dorvant-cli.1", "COMMANDS", "EXIT STATUS"},
        {"ru/dorvant-cli.1", "КОМАНДЫ", "КОД ВЫХОДА"},
    };
    for (const Page& page : pages) {
        const QString manual = QStringLiteral(DORVANT_MANUALS "/") + QString::fromUtf8(page.file);
        // The sets must be equal, so a page fails for a subcommand it leaves out and also for one
        // the help no longer lists.
        EXPECT_EQ(manualEntries(manual, QString::fromUtf8(page.commands)), help) << page.file;
        EXPECT_EQ(manualEntries(manual, QString::fromUtf8(page.exitCodes)),
                  (QSet<QString>{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}))
            << page.file;
    }
}

// The packages of this build, packed once by cpack into a folder of their own, and their files.
class Package : public ::testing::Test
{
protected:
    // Packing is slow, so it happens once and the tests share the static paths. An assertion that
    // fails here before root is assigned leaves it empty, and SetUp then fails each test instead
    // of letting it look for files below "/".
    static void SetUpTestSuite()
    {
        out = new QTemporaryDir;
        ASSERT_TRUE(out->isValid());
        // The configuration comes from the build tree, but -B and the working directory both point
        // to the temporary folder, so the packages don't land in the build tree.
        const ProgramRun cpack =
            runProgram(QStringLiteral("cpack"),
                       {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                        QStringLiteral(DORVANT_BINARY_DIR "/CPackConfig.cmake"),
                        QStringLiteral("-B"), out->path()},
                       out->path());
        ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
        const QStringList debs = QDir(out->path()).entryList({QStringLiteral("*.deb")});
        ASSERT_EQ(debs.size(), 2) << cpack.out.toStdString();
        // The conditional picks the string that is assigned: dorvant-server_1.2.0-1_amd64.deb goes
        // to serverDeb, the other name to deb. Two packages of the same kind would leave one
        // string empty, which the assertions below catch.
        for (const QString& name : debs) {
            (name.startsWith(QStringLiteral("dorvant-server_")) ? serverDeb : deb) =
                out->filePath(name);
        }
        ASSERT_FALSE(deb.isEmpty());
        ASSERT_FALSE(serverDeb.isEmpty());
        root = out->filePath(QStringLiteral("root"));
        serverRoot = out->filePath(QStringLiteral("server-root"));
        // dpkg-deb -x only unpacks the files; it needs no root rights, registers nothing and runs
        // no maintainer script. A file's path below the folder is its path on an installed system.
        for (const auto& [package, folder] :
             {std::pair{deb, root}, std::pair{serverDeb, serverRoot}}) {
            const ProgramRun unpack =
                runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package, folder});
            ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        // Deleting the object removes the folder with the packages and both unpacked trees.
        delete out;
        out = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(root.isEmpty()) << "the package was not built"; }

    // The path is the installed, absolute one: its leading slash joins it to root.
    static QString file(const char* path) { return root + QString::fromUtf8(path); }
    static QString gunzipped(const char* path)
    {
        // A missing or broken archive gives empty or cut output instead of a failure here; the
        // caller's search for text then fails.
        return runProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), file(path)}).out;
    }

    static inline QTemporaryDir* out = nullptr;
    static inline QString deb;
    static inline QString root;
    static inline QString serverDeb;
    static inline QString serverRoot;
};

TEST_F(Package, LintianFindsNothingToSay)
{
    EXPECT_TRUE(QFileInfo(deb).fileName().startsWith(QStringLiteral("dorvant_1.2.0-1_")))
        << deb.toStdString();

    // What `apt show` prints: a summary and a description of several lines, in English and
    // in Russian.
    const ProgramRun field = runProgram(QStringLiteral("dpkg-deb"),
                                        {QStringLiteral("-f"), deb, QStringLiteral("Description")});
    // Empty lines aren't counted. The first line is the summary, so at least three lines of
    // description have to follow it.
    EXPECT_GE(field.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4)
        << field.out.toStdString();
    EXPECT_TRUE(field.out.contains(QStringLiteral("inspection acts"))) << field.out.toStdString();
    EXPECT_TRUE(field.out.contains(u("актов комиссионного осмотра"))) << field.out.toStdString();

    EXPECT_TRUE(
        QFileInfo(serverDeb).fileName().startsWith(QStringLiteral("dorvant-server_1.2.0-1_")))
        << serverDeb.toStdString();
    for (const QString& package : {deb, serverDeb}) {
        // --fail-on makes warnings change the exit code too, and a display limit of 0 prints each
        // tag in full number, so a failure shows the whole list.
        const ProgramRun lintian =
            runProgram(QStringLiteral("lintian"),
                       {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                        QStringLiteral("--tag-display-limit"), QStringLiteral("0"), package});
        EXPECT_EQ(lintian.exitCode, 0) << lintian.out.toStdString() << lintian.err.toStdString();
        // Lintian begins a line with "E: " for an error and "W: " for a warning. Without the
        // multiline option ^ would match only at the start of the output and miss complaints
        // further down.
        const QRegularExpression complaint(QStringLiteral("^[EW]: "),
                                           QRegularExpression::MultilineOption);
        EXPECT_FALSE(complaint.match(lintian.out).hasMatch()) << lintian.out.toStdString();
    }
}

// The web service's package: the program with what it reads from other packages named as
// dependencies, a systemd unit that systemd accepts, the nginx example, the manual pages of
// every option, maintainer scripts that parse, and no file of the editor's package.
TEST_F(Package, TheServerPackageHoldsTheServiceAndItsUnit)
{
    const ProgramRun depends = runProgram(
        QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), serverDeb, QStringLiteral("Depends")});
    // The names are searched as parts of the field, so a version condition after a name, such as
    // "(>= 5)", makes no difference.
    for (const char* needed : {"libjs-bootstrap5", "libjs-chart.js", "adduser", "libcpp-httplib",
                               "libsodium", "libqt6core6"}) {
        EXPECT_TRUE(depends.out.contains(QLatin1String(needed)))
            << needed << " in " << depends.out.toStdString();
    }
    const QString program = serverRoot + QStringLiteral("/usr/bin/dorvant-server");
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    for (const char* path : {"/usr/share/doc/dorvant-server/examples/nginx-dorvant.conf",
                             "/usr/share/doc/dorvant-server/copyright",
                             "/usr/share/doc/dorvant-server/changelog.Debian.gz"}) {
        EXPECT_TRUE(QFileInfo::exists(serverRoot + QLatin1String(path))) << path;
    }

    // The unit as systemd reads it (pointed at the unpacked program): no unknown key, and
    // the service runs as its own account with the system read-only.
    const QString unit = serverRoot + QStringLiteral("/lib/systemd/system/dorvant-server.service");
    const QString text = QString::fromUtf8(readAll(unit));
    // These are parts of the text, not whole lines: the ExecStart entry ends at --db, so the
    // database's path is left open.
    for (const char* line :
         {"ExecStart=/usr/bin/dorvant-server --db", "User=dorvant", "ProtectSystem=strict",
          "StateDirectory=dorvant", "NoNewPrivileges=yes", "WantedBy=multi-user.target"}) {
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    }
    // systemd-analyze reports a program that doesn't exist, and the service isn't installed on the
    // machine that runs the test. A copy of the unit therefore names the unpacked program. It
    // keeps the unit's file name, as systemd takes the type from the suffix and the check below
    // searches the complaints for that name.
    const QString verified = out->filePath(QStringLiteral("dorvant-server.service"));
    QString pointed = text;
    ASSERT_TRUE(writeAll(
        verified, pointed.replace(QStringLiteral("/usr/bin/dorvant-server"), program).toUtf8()));
    // --man=no leaves out the check that the manual pages a unit names can be found, since they
    // aren't installed here either.
    const ProgramRun verify =
        runProgram(QStringLiteral("systemd-analyze"),
                   {QStringLiteral("verify"), QStringLiteral("--man=no"), verified});
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    // Each complaint names the unit's file (an unknown key is only a complaint).
    EXPECT_FALSE(verify.err.contains(QStringLiteral("dorvant-server.service:")))
        << verify.err.toStdString();

    // Every option of --help is in both manual pages.
    const ProgramRun help = runProgram(program, {QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    // Only the name is taken: "--db" from a line that goes on with a value. The set drops repeated
    // names, and the floor below keeps the loop over the pages from passing with nothing to look
    // for.
    const QRegularExpression option(QStringLiteral("--[a-z-]+"));
    QSet<QString> options;
    for (const QRegularExpressionMatch& m : option.globalMatch(help.out)) {
        options << m.captured(0);
    }
    EXPECT_GE(options.size(), 6);
    for (const char* page : {"/usr/share/man/man1/dorvant-server.1.gz",
                             "/usr/share/man/ru/man1/dorvant-server.1.gz"}) {
        // Manual pages write a hyphen that must stay a plain minus as "\-", so "\-\-db" is turned
        // into "--db" before the options are searched.
        const QString manual = runProgram(QStringLiteral("gzip"),
                                          {QStringLiteral("-dc"), serverRoot + QLatin1String(page)})
                                   .out.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        for (const QString& name : options) {
            EXPECT_TRUE(manual.contains(name)) << page << " " << name.toStdString();
        }
    }

    // dpkg-deb -e unpacks the control files, among them the maintainer scripts, which -x leaves
    // out.
    const QString control = out->filePath(QStringLiteral("server-control"));
    ASSERT_EQ(
        runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), serverDeb, control}).exitCode,
        0);
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        const QString file = control + QLatin1Char('/') + QLatin1String(script);
        ASSERT_TRUE(QFileInfo(file).isExecutable()) << script;
        // sh -n reads the script for syntax only and executes none of it, so no account or service
        // is touched on this machine.
        EXPECT_EQ(runProgram(QStringLiteral("sh"), {QStringLiteral("-n"), file}).exitCode, 0)
            << script;
    }

    // The two packages install side by side: no file is in both.
    const auto files = [](const QString& package) {
        // dpkg-deb -c prints one line for each entry, with mode, owner, size and time before the
        // name; what follows " ./" is the path, as in usr/bin/dorvant-server. Folders end with a
        // slash and are skipped, because packages may share them: both hold /usr/.
        QSet<QString> names;
        const ProgramRun list =
            runProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), package});
        for (const QString& line : list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.endsWith(QLatin1Char('/'))) {
                names << line.section(QStringLiteral(" ./"), 1);
            }
        }
        return names;
    };
    const QSet<QString> editorFiles = files(deb);
    const QSet<QString> serverFiles = files(serverDeb);
    // An empty listing would have nothing in common with the editor's files and pass the check
    // below, so the number of files is checked first.
    EXPECT_GE(serverFiles.size(), 8);
    // intersect changes the set it is called on, hence the copy.
    EXPECT_TRUE(QSet<QString>(editorFiles).intersect(serverFiles).isEmpty());
}

// Software centres read the metainfo with the desktop entry it names; both are checked as
// installed. The component's domain is the maker's reserved one, which the validator does not
// know as a top-level domain: that one remark is allowed, nothing else.
TEST_F(Package, TheMetainfoAndTheDesktopEntryValidate)
{
    const QString metainfo = file("/usr/share/metainfo/example.dorvant.dorvant.metainfo.xml");
    ASSERT_TRUE(QFileInfo::exists(metainfo));
    // --strict lets lesser remarks fail the validation too. The override lowers the one remark
    // about the component's domain to pedantic, so it doesn't count, and --no-net keeps the result
    // independent of a connection.
    const QStringList strict{QStringLiteral("--no-net"), QStringLiteral("--strict"),
                             QStringLiteral("--override=cid-maybe-not-rdns=pedantic")};
    const ProgramRun single =
        runProgram(QStringLiteral("appstreamcli"),
                   QStringList{QStringLiteral("validate")} + strict + QStringList{metainfo});
    EXPECT_EQ(single.exitCode, 0) << single.out.toStdString() << single.err.toStdString();
    // The first run sees the metainfo file alone; this one walks the unpacked root and can check
    // it against the desktop entry as well.
    const ProgramRun tree =
        runProgram(QStringLiteral("appstreamcli"),
                   QStringList{QStringLiteral("validate-tree")} + strict + QStringList{root});
    EXPECT_EQ(tree.exitCode, 0) << tree.out.toStdString() << tree.err.toStdString();

    const QString desktop = file("/usr/share/applications/dorvant.desktop");
    const ProgramRun validate = runProgram(QStringLiteral("desktop-file-validate"), {desktop});
    EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString();
    // desktop-file-validate also prints warnings and hints while it exits with 0, so the output
    // has to be empty too.
    EXPECT_TRUE(validate.out.trimmed().isEmpty()) << validate.out.toStdString();

    // The description in English with the Russian one beside it.
    const QStringList entry = QString::fromUtf8(readAll(desktop)).split(QLatin1Char('\n'));
    for (const char* key : {"Comment=", "Comment[ru]=", "GenericName=", "GenericName[ru]="}) {
        // Each key has to begin exactly one line. The key is escaped because "[ru]" would
        // otherwise stand for one letter, r or u; and "Comment=" doesn't count the "Comment[ru]="
        // line, as the equals sign must follow at once.
        EXPECT_EQ(entry
                      .filter(QRegularExpression(
                          QLatin1Char('^') + QRegularExpression::escape(QString::fromUtf8(key))))
                      .size(),
                  1)
            << key;
    }
    const QString info = QString::fromUtf8(readAll(metainfo));
    for (const char* element :
         {"<summary>", "<summary xml:lang=\"ru\">", "<p>", "<p xml:lang=\"ru\">"}) {
        EXPECT_TRUE(info.contains(QString::fromUtf8(element))) << element;
    }
}

// A double click on an act: the file type is known by its name, and the menu entry claims it
// and hands the file to the editor.
TEST_F(Package, ActsAreAFileTypeThatTheMenuEntryOpens)
{
    const QString definition = file("/usr/share/mime/packages/dorvant.xml");
    ASSERT_TRUE(QFileInfo::exists(definition));
    // The database a desktop builds from it, in a folder of its own.
    const QString mime = out->filePath(QStringLiteral("mime"));
    // update-mime-database reads the definitions in the packages folder below the one it is given
    // and writes its results beside it. The folder has to exist first, since QFile::copy creates
    // none.
    QDir().mkpath(mime + QStringLiteral("/packages"));
    ASSERT_TRUE(QFile::copy(definition, mime + QStringLiteral("/packages/dorvant.xml")));
    const ProgramRun update = runProgram(QStringLiteral("update-mime-database"), {mime});
    ASSERT_EQ(update.exitCode, 0) << update.err.toStdString();
    const QString globs = QString::fromUtf8(readAll(mime + QStringLiteral("/globs2")));
    // A line of globs2 holds weight, type and pattern, such as 50:application/x-dorvant-act:*.cod.
    // The search starts at the first colon, so the weight is left open, and the newline makes sure
    // the pattern ends there.
    EXPECT_TRUE(globs.contains(QStringLiteral(":application/x-dorvant-act:*.cod\n")))
        << globs.toStdString();

    const QStringList entry =
        QString::fromUtf8(readAll(file("/usr/share/applications/dorvant.desktop")))
            .split(QLatin1Char('\n'));
    // contains on a list compares whole lines, so a second type in MimeType or another argument in
    // Exec fails the test. %f stands for a single file.
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=application/x-dorvant-act;")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=dorvant %f")));
    EXPECT_TRUE(
        QString::fromUtf8(readAll(file("/usr/share/metainfo/example.dorvant.dorvant.metainfo.xml")))
            .contains(QStringLiteral("<mediatype>application/x-dorvant-act</mediatype>")));
}

TEST_F(Package, ManualPagesInBothLanguagesAndTheScalableIcon)
{
    // heading is the line as the page's source has it, so a heading of two words comes with its
    // quotes, unlike the section names manualEntries takes.
    struct Page
    {
        const char* path;
        const char* heading;
    };
    const Page pages[] = {
        {"/usr/share/man/man1/dorvant.1.gz", ".SH DESCRIPTION"},
        {"/usr/share/man/man1/dorvant-cli.1.gz", ".SH \"EXIT STATUS\""},
        {"/usr/share/man/ru/man1/dorvant.1.gz", ".SH ОПИСАНИЕ"},
        {"/usr/share/man/ru/man1/dorvant-cli.1.gz", ".SH \"КОД ВЫХОДА\""},
    };
    for (const Page& page : pages) {
        EXPECT_TRUE(gunzipped(page.path).contains(QString::fromUtf8(page.heading))) << page.path;
    }

    // A drawing of lines and curves on the grid of the PNG sizes, no picture inside.
    const QByteArray svg = readAll(file("/usr/share/icons/hicolor/scalable/apps/dorvant.svg"));
    QXmlStreamReader reader(svg);
    int shapes = 0;
    int pictures = 0;
    QString viewBox;
    while (!reader.atEnd()) {
        // Only opening tags are counted; text, comments and closing tags pass by, so each shape
        // counts once.
        if (reader.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (reader.name() == QStringLiteral("svg")) {
            viewBox = reader.attributes().value(QStringLiteral("viewBox")).toString();
        } else if (reader.name() == QStringLiteral("path") ||
                   reader.name() == QStringLiteral("polyline")) {
            ++shapes;
        } else if (reader.name() == QStringLiteral("image")) {
            ++pictures;
        }
    }
    // The loop also ends at the first XML error. Without this check a file cut off after five
    // shapes could still pass the counts below.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(viewBox, QStringLiteral("0 0 64 64"));
    EXPECT_GE(shapes, 5);
    EXPECT_EQ(pictures, 0);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg call fills both places of %1, so 16 gives 16x16/apps/dorvant.png.
        EXPECT_TRUE(QFileInfo::exists(
            root + QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/dorvant.png").arg(size)))
            << size;
    }
}

} // namespace
