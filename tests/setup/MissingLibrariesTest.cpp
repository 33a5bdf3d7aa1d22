// The built `setup` on a system that lacks libraries: a private root in a mount namespace that
// holds the system's loader and every library the installer and the editor load, but for the
// hidden ones. The loader there finds exactly what such a system has.
#include "tests/uninstall/UninstallTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Soname -> the file the system's loader maps for it, as it would start `program`; the loader
// itself under its own path.
QMap<QString, QString> loadedLibraries(const QString& program)
{
    // With this variable set, glibc's loader prints the libraries it maps, the indirect ones too,
    // and exits before main, so the program itself never runs.
    QProcess trace;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    trace.setProcessEnvironment(env);
    trace.start(program, {});
    trace.waitForFinished(60000);
    QMap<QString, QString> libraries;
    // A line such as `libzip.so.4 => /lib/x86_64-linux-gnu/libzip.so.4 (0x...)` gives the soname
    // and the file. A library that isn't found has no path after the arrow, and the kernel's vdso
    // has neither arrow nor slash, so both stay out of the map.
    static const QRegularExpression found(QStringLiteral("^\\s*(\\S+) => (/\\S+) \\("));
    static const QRegularExpression loader(QStringLiteral("^\\s*(/\\S+) \\("));
    for (const QString& line : QString::fromUtf8(trace.readAllStandardOutput()).split(u'\n')) {
        if (const auto match = found.match(line); match.hasMatch()) {
            libraries.insert(match.captured(1), match.captured(2));
        } else if (const auto match = loader.match(line); match.hasMatch()) {
            // The slash that begins this key is what runWithout goes by to tell the loader from a
            // soname.
            libraries.insert(match.captured(1), match.captured(1));
        }
    }
    return libraries;
}

QString quoted(const QString& text)
{
    // Nothing but the closing quote is special inside single quotes, so each quote ends the
    // string, adds an escaped one and opens it again: a'b becomes 'a'\''b'.
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// ran stays false when the process didn't start, timed out or was killed by a signal; exitCode
// means something only when ran is true.
struct RootRun
{
    bool ran = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// SetUp maps the libraries; each runWithout call then builds a new root below work and replaces
// before and after, so these two have to be compared before the next call.
class MissingLibrariesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if !defined(__x86_64__) || !defined(__linux__)
        GTEST_SKIP() << "the stub that checks the libraries is built for x86-64 Linux only";
#endif
        ASSERT_TRUE(work.isValid());
        // The probe asks for the same namespaces as runWithout. Where the system refuses them, or
        // unshare isn't there, the test is skipped instead of failing.
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
                    {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                     QStringLiteral("--mount"), QStringLiteral("true")});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0) {
            GTEST_SKIP() << "no mount namespace for a private root: "
                         << probe.readAllStandardError().toStdString();
        }
        libraries = loadedLibraries(QStringLiteral(DORVANT_EDITOR));
        libraries.insert(loadedLibraries(QStringLiteral(DORVANT_SETUP_BARE)));
        // A trace that failed gives an empty map, and the root would then lack everything, not
        // just the hidden libraries.
        ASSERT_TRUE(libraries.contains(QStringLiteral("libQt6Widgets.so.6")));
        ASSERT_TRUE(libraries.contains(QStringLiteral("/lib64/ld-linux-x86-64.so.2")));
    }

    QString path(const QString& relative) const
    {
        return work.filePath(relative);
    }

    // `setup --silent` in a root that has every library but `hidden`, as a user of that system
    // starts it from their home folder.
    RootRun runWithout(const QStringList& hidden)
    {
        const QString root = path(QStringLiteral("root-%1").arg(++runs));
        QStringList mounts;
        // A bind mount needs an existing target, so an empty file is made now. The mount itself is
        // only queued, because it has to happen inside the namespace, where the script runs.
        const auto mountPoint = [&](const QString& inside, const QString& outside) {
            const QString target = root + inside;
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile(target).open(QIODevice::WriteOnly);
            mounts << QStringLiteral("mount --bind %1 %2").arg(quoted(outside), quoted(target));
        };
        for (auto it = libraries.begin(); it != libraries.end(); ++it) {
            if (hidden.contains(it.key())) {
                continue;
            }
            // Library paths are often symbolic links to a versioned file. The real file is mounted
            // under the soname, the name the loader looks for.
            const QString real = QFileInfo(it.value()).canonicalFilePath();
            // A program names its loader by absolute path, so the loader has to stand at that same
            // path in the root.
            if (it.key().startsWith(u'/')) {
                mountPoint(it.key(), real);
            } else {
                mountPoint(QStringLiteral("/usr/lib/x86_64-linux-gnu/") + it.key(), real);
            }
        }
        mountPoint(QStringLiteral("/setup"), QStringLiteral(DORVANT_SETUP));
        QDir().mkpath(root + QStringLiteral("/proc"));
        QDir().mkpath(root + QStringLiteral("/home/user"));
        // The target is relative, so /lib leads to the root's own usr/lib both from here and after
        // the chroot.
        QFile::link(QStringLiteral("usr/lib"), root + QStringLiteral("/lib"));
        mounts
            << QStringLiteral("mount --rbind /proc %1").arg(quoted(root + QStringLiteral("/proc")));
        // Taken after the mount points and folders are made, so these are in both snapshots and
        // only what the run changes can differ.
        before = snapshot(root);

        // The mounts vanish with the namespace, also when the test fails.
        const QString script =
            QStringLiteral("set -e\n") + mounts.join(u'\n') +
            QStringLiteral(
                "\ncd %1\nexec env -i HOME=/home/user PATH=/usr/bin:/bin "
                "XDG_CONFIG_HOME=/home/user/.config XDG_DATA_HOME=/home/user/.local/share "
                "QT_QPA_PLATFORM=offscreen /usr/sbin/chroot %2 /setup --silent\n")
                .arg(quoted(root), quoted(root));
        // The shell stops at the first mount that fails. exec then puts the installer in the
        // shell's place, so its exit code is the one read below, and env -i keeps the caller's
        // variables, such as LD_LIBRARY_PATH, away from its loader.
        QProcess process;
        process.start(QStringLiteral("unshare"),
                      {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                       QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                       script});
        RootRun result;
        result.ran =
            process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit;
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        after = snapshot(root);
        return result;
    }

    QTemporaryDir work;
    int runs = 0;
    QMap<QString, QString> libraries;
    QMap<QString, QByteArray> before;
    QMap<QString, QByteArray> after;
};

// The installer's chroot needs /usr/sbin/chroot outside only; inside, the stub needs nothing
// and the loader reports what it misses to the stub, which names the packages.
TEST_F(MissingLibrariesTest, NamesTheMissingPackagesAndTheLineThatInstallsThemAndInstallsNothing)
{
    QStringList qt;
    for (const QString& soname : libraries.keys()) {
        if (soname.startsWith(QStringLiteral("libQt6"))) {
            qt << soname;
        }
    }
    QStringList zipAndSheets;
    for (const QString& soname : libraries.keys()) {
        if (soname.startsWith(QStringLiteral("libzip.")) ||
            soname.startsWith(QStringLiteral("libxlsxwriter."))) {
            zipAndSheets << soname;
        }
    }
    ASSERT_EQ(zipAndSheets.size(), 2) << zipAndSheets.join(u' ').toStdString();
    // hidden may hold more than named: the first case hides every traced library that starts with
    // libQt6, while the message is expected to list five. named and packages are written in sorted
    // order, because the lists found are sorted before they are compared.
    struct Case
    {
        const char* what;
        QStringList hidden;
        QStringList named;    // the libraries the message lists
        QStringList packages; // what the apt-get line installs
    };
    const Case cases[] = {
        {"a Debian 12 without Qt 6, libzip and libxlsxwriter",
         qt + zipAndSheets,
         {QStringLiteral("libQt6Charts.so.6"), QStringLiteral("libQt6Core.so.6"),
          QStringLiteral("libQt6Gui.so.6"), QStringLiteral("libQt6PrintSupport.so.6"),
          QStringLiteral("libQt6Widgets.so.6"), QStringLiteral("libxlsxwriter.so.4"),
          QStringLiteral("libzip.so.4")},
         {QStringLiteral("libqt6charts6"), QStringLiteral("libqt6core6"),
          QStringLiteral("libqt6gui6"), QStringLiteral("libqt6printsupport6"),
          QStringLiteral("libqt6widgets6"), QStringLiteral("libxlsxwriter4"),
          QStringLiteral("libzip4")}},
        {"Qt 6 Widgets there, Charts and libxlsxwriter not",
         {QStringLiteral("libQt6Charts.so.6"), QStringLiteral("libxlsxwriter.so.4")},
         {QStringLiteral("libQt6Charts.so.6"), QStringLiteral("libxlsxwriter.so.4")},
         {QStringLiteral("libqt6charts6"), QStringLiteral("libxlsxwriter4")}},
    };
    // The greedy capture runs to the last dot of the line, so the dots in `libzip.so.4` stay
    // inside it.
    static const QRegularExpression named(QStringLiteral("не хватает библиотек: ([^\n]*)\\.\n"));
    static const QRegularExpression command(QStringLiteral("\n    apt-get install ([^\n]*)\n"));
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RootRun run = runWithout(c.hidden);
        ASSERT_TRUE(run.ran) << run.err.toStdString();
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // Without a match the capture is empty and splits into one empty string, which equals no
        // expected list, so a missing message fails here too.
        EXPECT_EQ(sorted(named.match(run.err).captured(1).split(QStringLiteral(", "))), c.named)
            << run.err.toStdString();
        EXPECT_EQ(sorted(command.match(run.err).captured(1).split(u' ')), c.packages)
            << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(QStringLiteral("Ничего не установлено.\n")));
        EXPECT_FALSE(run.err.contains(QStringLiteral("error while loading")));
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(differences(before, after), QStringList());
    }
}

} // namespace
