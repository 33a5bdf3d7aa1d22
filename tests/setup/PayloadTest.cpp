// The payload layout, its check and the packing step.
#include "setup/logic/Installation.h"
#include "setup/logic/PayloadLayout.h"
#include "setup/logic/SilentSetup.h"
#include "setup/stub/StubBlock.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/uninstall/UninstallTestSupport.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

TEST(PayloadFields, AreFiveLittleEndianNumbers)
{
    const PayloadLayout layout{220672, 2408950, 154624, 640, 0x1234, {}};
    const QByteArray expected = QByteArray::fromHex("005e030000000000"
                                                    "f6c1240000000000"
                                                    "005c020000000000"
                                                    "8002000000000000"
                                                    "3412000000000000");
    EXPECT_EQ(EncodePayloadFields(layout), expected);
    EXPECT_EQ(DecodePayloadFields(reinterpret_cast<const unsigned char*>(expected.constData())),
              layout);
    // The program's last block is padded: 18,820 blocks as before.
    EXPECT_EQ(layout.programBlocks(), 18820u);
    EXPECT_EQ(layout.totalBlocks(), 20033u);
    EXPECT_EQ(layout.requiredFileSize(), 220672u + 2564224u);
    EXPECT_EQ(layout.digestOffset(), 0x1234u + 16 + 40);
}

TEST(PayloadFields, BlocksRoundUp)
{
    const std::pair<qint64, quint64> cases[] = {{1, 1},   {127, 1}, {128, 1},
                                                {129, 2}, {556, 5}, {2408960, 18820}};
    for (const auto& [bytes, blocks] : cases) {
        EXPECT_EQ(BlocksFor(bytes), blocks) << bytes;
    }
}

// SHA-256 of a file without the 32 bytes at `digestOffset`, computed apart from the installer's
// own code.
QByteArray independentDigest(const QByteArray& file, qsizetype digestOffset)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(file.left(digestOffset));
    hash.addData(file.mid(digestOffset + PayloadDigestSize));
    return hash.result();
}

TEST(Packing, WritesTheLayoutInPlaceAndAppendsPaddedParts)
{
    const QByteArray bare = fakeBareInstaller();
    const FakeParts parts;
    QByteArray packed;
    PayloadLayout layout;
    QString error;
    ASSERT_TRUE(PackInstaller(bare, parts.program, parts.uninstaller, parts.settings, packed,
                              layout, error));
    EXPECT_EQ(layout.offset, quint64(bare.size()));
    EXPECT_EQ(layout.programSize, quint64(parts.program.size()));
    EXPECT_EQ(layout.uninstallerSize, quint64(parts.uninstaller.size()));
    EXPECT_EQ(layout.settingsSize, 556u);
    EXPECT_EQ(layout.settingsBlocks(), 5u);
    EXPECT_EQ(quint64(packed.size()), layout.requiredFileSize());

    const qsizetype fields = FindPayloadFields(packed);
    ASSERT_GT(fields, 0);
    EXPECT_EQ(layout.blockOffset, quint64(fields - PayloadMarkerSize));
    EXPECT_EQ(
        DecodePayloadBlock(reinterpret_cast<const unsigned char*>(packed.constData()) + fields),
        layout);
    // The digest covers every byte of the file but itself: the installer's code, its numbers,
    // the parts and their padding.
    EXPECT_EQ(layout.digest, independentDigest(packed, fields + PayloadFieldsSize));
    // Only the reserved numbers and the digest changed in the installer's own image.
    QByteArray image = packed.left(bare.size());
    image.replace(fields, PayloadFieldsSize + PayloadDigestSize,
                  QByteArray(PayloadFieldsSize + PayloadDigestSize, '\0'));
    EXPECT_EQ(image, bare);
    EXPECT_EQ(packed.mid(bare.size()),
              padded(parts.program) + padded(parts.uninstaller) + padded(parts.settings));
}

TEST(Packing, AStubGoesFirstAndLearnsTheSizes)
{
    static const char marker[] = {DORVANT_STUB_MARKER};
    const QByteArray stub = QByteArray("\x7f"
                                       "ELF stub code ",
                                       15) +
                            QByteArray(marker, sizeof marker) + QByteArray(StubFieldsSize, '\0') +
                            QByteArray(40, 's');
    const QByteArray bare = fakeBareInstaller();
    const FakeParts parts;
    QByteArray packed;
    PayloadLayout layout;
    QString error;
    ASSERT_TRUE(PackInstaller(bare, parts.program, parts.uninstaller, parts.settings, packed,
                              layout, error, stub))
        << error.toStdString();
    EXPECT_EQ(layout.offset, quint64(stub.size() + bare.size()));
    EXPECT_EQ(quint64(packed.size()), layout.requiredFileSize());
    const qsizetype numbers = 15 + qsizetype(sizeof marker);
    const auto number = [&](int i) {
        quint64 value = 0;
        for (int b = 7; b >= 0; --b) {
            value = (value << 8) | quint8(packed.at(numbers + 8 * i + b));
        }
        return value;
    };
    const qsizetype fields = FindPayloadFields(packed);
    EXPECT_EQ(fields, stub.size() + FindPayloadFields(bare));
    EXPECT_EQ(number(0), quint64(packed.size()));
    EXPECT_EQ(number(1), quint64(stub.size()));
    EXPECT_EQ(number(2), quint64(bare.size()));
    EXPECT_EQ(number(3), quint64(fields + PayloadFieldsSize));
    EXPECT_EQ(number(4), layout.offset);
    EXPECT_EQ(number(5), quint64(parts.program.size()));
    EXPECT_EQ(packed.left(numbers), stub.left(numbers));
    EXPECT_EQ(packed.mid(numbers + StubFieldsSize, stub.size() - numbers - StubFieldsSize),
              QByteArray(40, 's'));
    // The installer's image follows whole, its reserved block filled, and then the payload;
    // the digest covers the stub and its numbers too.
    EXPECT_EQ(
        DecodePayloadBlock(reinterpret_cast<const unsigned char*>(packed.constData()) + fields),
        layout);
    EXPECT_EQ(layout.digest, independentDigest(packed, fields + PayloadFieldsSize));
    EXPECT_EQ(packed.mid(qsizetype(layout.offset)),
              padded(parts.program) + padded(parts.uninstaller) + padded(parts.settings));

    QByteArray twice;
    EXPECT_FALSE(PackInstaller(bare, parts.program, parts.uninstaller, parts.settings, twice,
                               layout, error, stub + stub));
}

TEST(Packing, RefusesAnInstallerWithoutOneReservedBlock)
{
    const QByteArray bare = fakeBareInstaller();
    const FakeParts parts;
    const QByteArray images[] = {QByteArray("no block here"), bare + bare};
    for (const QByteArray& image : images) {
        QByteArray packed;
        PayloadLayout layout;
        QString error;
        EXPECT_FALSE(PackInstaller(image, parts.program, parts.uninstaller, parts.settings, packed,
                                   layout, error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PayloadCheck, NamesADamagedInstallerFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("setup"));
    const PayloadLayout layout = writeFakeInstaller(file);
    const QByteArray whole = readAll(file);
    QString error;
    EXPECT_TRUE(CheckPayload(file, layout, error)) << error.toStdString();

    struct Case
    {
        const char* what;
        QByteArray content;
        PayloadLayout layout;
    };
    const Case cases[] = {
        {"one byte short", whole.chopped(1), layout},
        {"the last part missing", whole.chopped(5 * 128), layout},
        {"the payload cut off entirely", whole.left(qsizetype(layout.offset)), layout},
        {"no layout built in", whole, PayloadLayout{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(file, c.content));
        error.clear();
        EXPECT_FALSE(CheckPayload(file, c.layout, error));
        EXPECT_TRUE(error.contains(QStringLiteral("повреждён"))) << error.toStdString();
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
    }
}

// One flipped bit in the payload, in a number of the layout or in the digest: the check names
// the installer file, and the installation writes nothing at all.
TEST(PayloadCheck, AFlippedBitAnywhereInstallsNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("setup"));
    const PayloadLayout good = writeFakeInstaller(file);
    const QByteArray whole = readAll(file);
    const qint64 payload = qint64(good.offset);

    struct Case
    {
        const char* what;
        qint64 byte;                    // flipped in the file; -1: none
        quint64 PayloadLayout::*number; // flipped in the layout; nullptr: none
        quint64 mask;
        int digestByte; // flipped in the digest; -1: none
    };
    const Case cases[] = {
        {"the installer's own code", 3, nullptr, 0, -1},
        {"the installer's code after its reserved block", payload - 1, nullptr, 0, -1},
        {"the program's first byte", payload, nullptr, 0, -1},
        {"the program's padding", payload + 127, nullptr, 0, -1},
        {"the uninstaller's last block", payload + 2 * 128 - 1, nullptr, 0, -1},
        {"the settings' padding", whole.size() - 1, nullptr, 0, -1},
        {"the offset", -1, &PayloadLayout::offset, 1, -1},
        {"the program's size, within its block", -1, &PayloadLayout::programSize, 2, -1},
        {"the uninstaller's size", -1, &PayloadLayout::uninstallerSize, 1, -1},
        {"the settings' size, 5 blocks to 4", -1, &PayloadLayout::settingsSize, 512, -1},
        {"where the reserved block is", -1, &PayloadLayout::blockOffset, 4, -1},
        {"the digest's first byte", -1, nullptr, 0, 0},
        {"the digest's last byte", -1, nullptr, 0, PayloadDigestSize - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = whole;
        PayloadLayout layout = good;
        if (c.byte >= 0) {
            bytes[c.byte] = char(bytes[c.byte] ^ 0x10);
        }
        if (c.number) {
            layout.*c.number ^= c.mask;
        }
        if (c.digestByte >= 0) {
            layout.digest[c.digestByte] = char(layout.digest[c.digestByte] ^ 0x01);
        }
        ASSERT_TRUE(writeAll(file, bytes));
        QString error;
        EXPECT_FALSE(CheckPayload(file, layout, error));
        EXPECT_TRUE(error.contains(file) && error.contains(QStringLiteral("повреждён")))
            << error.toStdString();

        Registry registry(dir.filePath(QStringLiteral("config")));
        WizardState state;
        state.InstallFolder = dir.filePath(QStringLiteral("Тивранда 1.2/"));
        state.DesktopIcon = false;
        const auto before = snapshot(dir.path());
        const InstallReport report = InstallFiles(state, registry, {file, layout, {}});
        EXPECT_FALSE(report.ok());
        EXPECT_TRUE(report.failures.join(QLatin1Char('\n')).contains(file));
        EXPECT_EQ(differences(before, snapshot(dir.path())), QStringList());
    }
    ASSERT_TRUE(writeAll(file, whole));
    QString error;
    EXPECT_TRUE(CheckPayload(file, good, error)) << error.toStdString();
}

TEST(SetupArguments, ParseAsTheHelpSays)
{
    struct Case
    {
        QStringList args;
        bool ok;
        SetupOptions expected;
    };
    auto opts = [](bool silent, bool help, QString dir, QString menu, bool noMenu, bool noDesktop) {
        SetupOptions o;
        o.silent = silent;
        o.help = help;
        o.dir = dir;
        o.menuFolder = menu;
        o.noMenu = noMenu;
        o.noDesktop = noDesktop;
        return o;
    };
    const Case cases[] = {
        {{}, true, opts(false, false, {}, {}, false, false)},
        {{QStringLiteral("--help")}, true, opts(false, true, {}, {}, false, false)},
        {{QStringLiteral("--silent")}, true, opts(true, false, {}, {}, false, false)},
        {{QStringLiteral("--silent"), QStringLiteral("--dir"), QStringLiteral("/opt/x"),
          QStringLiteral("--menu-folder"), QStringLiteral("Акты"), QStringLiteral("--no-menu"),
          QStringLiteral("--no-desktop")},
         true,
         opts(true, false, QStringLiteral("/opt/x"), QStringLiteral("Акты"), true, true)},
        {{QStringLiteral("--silent"), QStringLiteral("--dir")}, false, {}},
        {{QStringLiteral("--silent"), QStringLiteral("--menu-folder"), QStringLiteral(" ")},
         false,
         {}},
        {{QStringLiteral("--silent"), QStringLiteral("--quiet")}, false, {}},
        {{QStringLiteral("--no-menu")}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        SetupOptions options;
        QString error;
        ASSERT_EQ(ParseSetupArguments(c.args, options, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(options.silent, c.expected.silent);
            EXPECT_EQ(options.help, c.expected.help);
            EXPECT_EQ(options.dir, c.expected.dir);
            EXPECT_EQ(options.menuFolder, c.expected.menuFolder);
            EXPECT_EQ(options.noMenu, c.expected.noMenu);
            EXPECT_EQ(options.noDesktop, c.expected.noDesktop);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

} // namespace
