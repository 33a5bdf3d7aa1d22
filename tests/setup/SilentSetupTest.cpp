// The built installer `setup` run as an administrator's script would, in a fresh HOME.
#include "common/platform/Registry.h"
#include "setup/logic/SetupTexts.h"
#include "setup/stub/StubBlock.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/uninstall/UninstallTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include <unistd.h>

using namespace dorvant;

namespace {

struct SetupRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

class SilentSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(path(".run"));
    }

    QString path(const char* relative) const { return home.filePath(QString::fromUtf8(relative)); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(".config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(".local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(".run"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    SetupRun run(const QStringList& args,
                 const QString& program = QStringLiteral(DORVANT_SETUP)) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(program, args);
        SetupRun result;
        if (process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QString installFolder() const { return path(".local/share/Тивранда 1.2/"); }

    QTemporaryDir home;
};

TEST_F(SilentSetupTest, AFreshInstallGivesAWorkingEditor)
{
    const SetupRun result = run({QStringLiteral("--silent")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("Установка  Тивранда 1.2  завершена.")));
    EXPECT_TRUE(result.out.contains(installFolder() + QStringLiteral("Dorvant 1.2")));

    const QString program = installFolder() + QStringLiteral("Dorvant 1.2");
    // Byte for byte the built programs.
    EXPECT_EQ(readAll(program), readAll(QStringLiteral(DORVANT_EDITOR)));
    EXPECT_EQ(readAll(installFolder() + QStringLiteral("Uninstall_Dorvant 1.2")),
              readAll(QStringLiteral(DORVANT_UNINSTALLER)));
    EXPECT_EQ(readAll(installFolder() + QStringLiteral("Nastr.ini")),
              readAll(QStringLiteral(DORVANT_INITIAL_SETTINGS)));
    EXPECT_TRUE(QFileInfo(program).isExecutable());

    const Registry registry(path(".config/Dorvant"));
    auto value = [&](const char* name) {
        return registry
            .readText(RegistryHive::CurrentUser, UninstallKey(), QString::fromLatin1(name))
            .value_or(QString());
    };
    EXPECT_EQ(value("UninstallString"), installFolder() + QStringLiteral("Uninstall_Dorvant 1.2"));
    EXPECT_EQ(value("DisplayName"), QStringLiteral("Тивранда 1.2"));
    EXPECT_EQ(value("Nazva_Papki"), QStringLiteral("Тивранда 1.2"));

    const QString menu = path(".local/share/applications/Тивранда 1.2/");
    const QString desktop = path("Desktop/");
    for (const QString& file : {menu + QStringLiteral("Тивранда 1.2.desktop"),
                                menu + QStringLiteral("Uninstall_Dorvant 1.2.desktop"),
                                desktop + QStringLiteral("Тивранда 1.2.desktop"),
                                desktop + QStringLiteral("Тивранда.desktop")}) {
        SCOPED_TRACE(file.toStdString());
        const auto entry = desktopEntry(file);
        EXPECT_EQ(entry.value(QStringLiteral("Comment")),
                  QStringLiteral("Тивранда 1.2 от VARNOSK"));
        EXPECT_FALSE(entry.value(QStringLiteral("Name")).isEmpty());
    }
    EXPECT_EQ(desktopEntry(desktop + QStringLiteral("Тивранда 1.2.desktop"))
                  .value(QStringLiteral("Exec")),
              QLatin1Char('"') + program + QLatin1Char('"'));
    EXPECT_TRUE(QFileInfo(path("Documents/Тивранда")).isDir());

    // The installed editor starts (offscreen) with its installed settings and keeps running.
    QProcess editor;
    editor.setProcessEnvironment(environment());
    editor.setWorkingDirectory(installFolder());
    editor.start(program, {});
    ASSERT_TRUE(editor.waitForStarted(10000));
    EXPECT_FALSE(editor.waitForFinished(3000))
        << "the editor ended: " << editor.readAllStandardError().toStdString();
    editor.kill();
    editor.waitForFinished(10000);
}

TEST_F(SilentSetupTest, ASecondInstallKeepsTheSettingsAndReplacesThePrograms)
{
    ASSERT_EQ(run({QStringLiteral("--silent")}).exitCode, 0);
    const QString settings = installFolder() + QStringLiteral("Nastr.ini");
    const QString program = installFolder() + QStringLiteral("Dorvant 1.2");
    ASSERT_TRUE(writeAll(settings, "changed by the user"));
    ASSERT_TRUE(writeAll(program, "an older editor"));

    const SetupRun again = run({QStringLiteral("--silent")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(readAll(settings), QByteArray("changed by the user"));
    EXPECT_EQ(readAll(program), readAll(QStringLiteral(DORVANT_EDITOR)));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
}

TEST_F(SilentSetupTest, OptionsChooseTheFolderTheMenuAndTheDesktop)
{
    const SetupRun result = run({QStringLiteral("--silent"), QStringLiteral("--dir"), path("opt"),
                                 QStringLiteral("--menu-folder"), QStringLiteral("Акты ПЧ"),
                                 QStringLiteral("--no-desktop")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("opt/Тивранда 1.2/Dorvant 1.2")));
    EXPECT_EQ(filesUnder(path(".local/share/applications")),
              (QStringList{QStringLiteral("Акты ПЧ/Uninstall_Dorvant 1.2.desktop"),
                           QStringLiteral("Акты ПЧ/Акты ПЧ.desktop")}));
    EXPECT_FALSE(QFileInfo::exists(path("Desktop")));
    EXPECT_FALSE(QFileInfo::exists(path("Documents/Тивранда")));

    const SetupRun noMenu = run({QStringLiteral("--silent"), QStringLiteral("--no-menu")});
    ASSERT_EQ(noMenu.exitCode, 0) << noMenu.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(".local/share/applications/Тивранда 1.2")));
    EXPECT_EQ(filesUnder(path("Desktop")), (QStringList{QStringLiteral("Тивранда 1.2.desktop"),
                                                        QStringLiteral("Тивранда.desktop")}));
}

TEST_F(SilentSetupTest, ATruncatedInstallerIsRefusedWithNothingInstalled)
{
    QByteArray whole = readAll(QStringLiteral(DORVANT_SETUP));
    ASSERT_GT(whole.size(), 1000);
    const qsizetype fields = FindPayloadFields(whole);
    ASSERT_GT(fields, 0);
    const qsizetype payload = qsizetype(
        DecodePayloadBlock(reinterpret_cast<const unsigned char*>(whole.constData()) + fields)
            .offset);
    // Cuts inside the installer's own image used to die in the system's loader.
    const struct
    {
        const char* what;
        qsizetype size;
    } cases[] = {
        {"300 bytes short", whole.size() - 300},
        {"inside the payload", payload + 1000},
        {"at the payload's start", payload},
        {"inside the image, near its end", payload - 4096},
        {"inside the image, in its middle", payload / 2},
        {"inside the image, near its start", 16384},
    };
    const QString damaged = path("setup-damaged");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(damaged, whole.left(c.size)));
        QFile::setPermissions(damaged, QFile::permissions(QStringLiteral(DORVANT_SETUP)));

        const SetupRun result = run({QStringLiteral("--silent")}, damaged);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(QStringLiteral("повреждён"))) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(damaged)) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("1.2  завершена.")));
        EXPECT_FALSE(QFileInfo::exists(installFolder()));
        EXPECT_FALSE(QFileInfo::exists(path(".local/share/applications")));
        EXPECT_FALSE(QFileInfo::exists(path(".config/Dorvant")));
    }
}

// The real installer with one flipped bit: in the payload, in its reserved numbers, in its
// digest. Each is refused before anything is written, naming the file.
TEST_F(SilentSetupTest, AFlippedBitIsRefusedWithNothingInstalled)
{
    const QByteArray whole = readAll(QStringLiteral(DORVANT_SETUP));
    const qsizetype fields = FindPayloadFields(whole);
    ASSERT_GT(fields, 0);
    const PayloadLayout layout =
        DecodePayloadBlock(reinterpret_cast<const unsigned char*>(whole.constData()) + fields);
    ASSERT_EQ(quint64(whole.size()), layout.requiredFileSize());
    const qsizetype payload = qsizetype(layout.offset);
    const qsizetype settings =
        payload + qsizetype((layout.programBlocks() + layout.uninstallerBlocks()) * 128);
    struct Case
    {
        const char* what;
        qsizetype byte;
        char mask;
    };
    const Case cases[] = {
        {"the editor's first byte", payload, 0x01},
        {"the middle of the editor", payload + qsizetype(layout.programBlocks() * 64), 0x40},
        {"the uninstaller's first byte", payload + qsizetype(layout.programBlocks() * 128), 0x02},
        {"the settings' first byte", settings, 0x04},
        {"the last byte", whole.size() - 1, 0x01},
        {"the payload offset", fields, 0x01},
        {"the settings' size", fields + 24, 0x01},
        {"the digest", fields + PayloadFieldsSize + 7, (char)0x80},
    };
    const QString damaged = path("setup-flipped");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = whole;
        bytes[c.byte] = char(bytes[c.byte] ^ c.mask);
        ASSERT_TRUE(writeAll(damaged, bytes));
        QFile::setPermissions(damaged, QFile::permissions(QStringLiteral(DORVANT_SETUP)));
        const auto before = snapshot(home.path());
        const SetupRun result = run({QStringLiteral("--silent")}, damaged);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(result.err.contains(damaged)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("повреждён"))) << result.err.toStdString();
        EXPECT_FALSE(result.out.contains(QStringLiteral("завершена")));
        EXPECT_EQ(differences(before, snapshot(home.path())), QStringList());
    }
}

// Single bits flipped at random offsets (a fixed seed, a bounded count) all over `setup`: the
// stub, the installer's own program, the numbers, the digest and the zero padding that no
// program reads, and the payload. Each is refused before anything is written, with a message
// that names the file; none crashes.
TEST_F(SilentSetupTest, RandomSingleBitFlipsAnywhereAreRefusedWithoutACrash)
{
    const QByteArray whole = readAll(QStringLiteral(DORVANT_SETUP));
    const qsizetype fields = FindPayloadFields(whole);
    ASSERT_GT(fields, 0);
    const PayloadLayout layout =
        DecodePayloadBlock(reinterpret_cast<const unsigned char*>(whole.constData()) + fields);
    const qsizetype payload = qsizetype(layout.offset);

    using Span = std::pair<qsizetype, qsizetype>; // [first, end)
    struct Region
    {
        const char* what;
        QList<Span> spans;
        int flips;
        // The stub's messages are in its own bytes: a flip may hit one of their texts.
        bool holdsTheMessages = false;
    };
    static const char stubMarker[] = {DORVANT_STUB_MARKER};
    const qsizetype stubNumbers =
        whole.indexOf(QByteArray(stubMarker, sizeof stubMarker)) + qsizetype(sizeof stubMarker);
    // Where the installer's image starts: after the stub when there is one.
    qsizetype image = 0;
    if (stubNumbers > qsizetype(sizeof stubMarker) && stubNumbers < payload) {
        for (int b = 7; b >= 0; --b) {
            image = (image << 8) | quint8(whole.at(stubNumbers + 8 + b));
        }
    }
    QList<Span> unread{{qsizetype(layout.blockOffset), qsizetype(layout.blockOffset) + 88}};
    if (image > 0) {
        unread << Span{stubNumbers, stubNumbers + StubFieldsSize};
    }
    qsizetype part = payload;
    for (const quint64 size : {layout.programSize, layout.uninstallerSize, layout.settingsSize}) {
        const qsizetype end = part + qsizetype(BlocksFor(qint64(size)) * 128);
        if (part + qsizetype(size) < end) {
            unread << Span{part + qsizetype(size), end};
        }
        part = end;
    }
    QList<Region> regions = {
        {"the installer's own program", {{image, payload}}, 8},
        {"numbers, digest and padding", unread, 5},
        {"the payload", {{payload, whole.size()}}, 5},
    };
    if (image > 0) {
        regions.prepend({"the stub", {{0, image}}, 8, true});
    }

    QTemporaryDir elsewhere;
    const QString damaged = elsewhere.filePath(QStringLiteral("setup"));
    ASSERT_TRUE(writeAll(damaged, whole));
    QFile::setPermissions(damaged, QFile::permissions(QStringLiteral(DORVANT_SETUP)));
    const auto flip = [&](qsizetype at, char mask) {
        QFile file(damaged);
        char byte = 0;
        return file.open(QIODevice::ReadWrite) && file.seek(at) && file.getChar(&byte) &&
               file.seek(at) && file.putChar(char(byte ^ mask));
    };
    std::mt19937_64 random(20261217);
    const auto before = snapshot(home.path());
    for (const Region& region : regions) {
        qsizetype total = 0;
        for (const Span& span : region.spans) {
            total += span.second - span.first;
        }
        ASSERT_GT(total, 0) << region.what;
        for (int i = 0; i < region.flips; ++i) {
            qsizetype pick = qsizetype(random() % quint64(total));
            qsizetype at = 0;
            for (const Span& span : region.spans) {
                if (pick < span.second - span.first) {
                    at = span.first + pick;
                    break;
                }
                pick -= span.second - span.first;
            }
            const char mask = char(1 << (random() % 8));
            SCOPED_TRACE(QStringLiteral("%1: bit %2 of byte %3")
                             .arg(QString::fromUtf8(region.what))
                             .arg(quint8(mask))
                             .arg(at)
                             .toStdString());
            ASSERT_TRUE(flip(at, mask));
            const SetupRun result = run({QStringLiteral("--silent")}, damaged);
            ASSERT_TRUE(flip(at, mask));
            // -1 would be a crash or a run that never ended.
            EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
            const bool damagedNamed =
                result.err.contains(QStringLiteral("«%1» повреждён").arg(damaged));
            const bool nothingInstalled =
                result.err.contains(QStringLiteral("Ничего не установлено."));
            if (region.holdsTheMessages) {
                EXPECT_TRUE(damagedNamed || nothingInstalled) << result.err.toStdString();
            } else {
                EXPECT_TRUE(damagedNamed && nothingInstalled) << result.err.toStdString();
            }
            EXPECT_FALSE(result.out.contains(QStringLiteral("завершена")));
            EXPECT_EQ(differences(before, snapshot(home.path())), QStringList());
        }
    }
    EXPECT_EQ(readAll(damaged), whole);
}

TEST_F(SilentSetupTest, AReadOnlyTargetIsReportedWithAFailingExitCode)
{
    // The superuser writes into any folder; a folder of the kernel's is read-only for all.
    QString target = path("read-only");
    if (geteuid() == 0) {
        target = QStringLiteral("/proc/dorvant-setup-test");
    } else {
        QDir().mkpath(target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner);
    }
    const SetupRun result = run({QStringLiteral("--silent"), QStringLiteral("--dir"), target});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.exitCode, -1);
    EXPECT_TRUE(result.err.contains(target + QStringLiteral("/Тивранда 1.2")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("не завершена")));
    EXPECT_FALSE(result.out.contains(QStringLiteral("1.2  завершена.")));
    EXPECT_FALSE(QFileInfo::exists(path(".local/share/applications")));
}

TEST_F(SilentSetupTest, HelpListsTheSilentMode)
{
    const SetupRun result = run({QStringLiteral("--help")});
    EXPECT_EQ(result.exitCode, 0);
    for (const char* option : {"--silent", "--dir", "--menu-folder", "--no-menu", "--no-desktop"}) {
        EXPECT_TRUE(result.out.contains(QString::fromLatin1(option))) << option;
    }
    const SetupRun wrong = run({QStringLiteral("--silnet")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("--silnet")));
}

} // namespace
