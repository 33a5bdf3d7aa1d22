// The payload layout, its check and the packing step.
#include "setup/logic/PayloadLayout.h"
#include "setup/logic/SilentSetup.h"
#include "tests/setup/SetupTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

TEST(PayloadFields, AreFourLittleEndianNumbers)
{
    const PayloadLayout layout{220672, 18820, 1208, 5};
    const QByteArray expected = QByteArray::fromHex("005e030000000000"
                                                    "8449000000000000"
                                                    "b804000000000000"
                                                    "0500000000000000");
    EXPECT_EQ(EncodePayloadFields(layout), expected);
    EXPECT_EQ(DecodePayloadFields(reinterpret_cast<const unsigned char*>(expected.constData())),
              layout);
    EXPECT_EQ(layout.totalBlocks(), 20033u);
    EXPECT_EQ(layout.requiredFileSize(), 220672u + 2564224u);
}

TEST(PayloadFields, BlocksRoundUp)
{
    const std::pair<qint64, quint64> cases[] = {{1, 1},   {127, 1}, {128, 1},
                                                {129, 2}, {556, 5}, {2408960, 18820}};
    for (const auto& [bytes, blocks] : cases) {
        EXPECT_EQ(BlocksFor(bytes), blocks) << bytes;
    }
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
    EXPECT_EQ(layout.programBlocks, 1u);
    EXPECT_EQ(layout.uninstallerBlocks, 1u);
    EXPECT_EQ(layout.settingsBlocks, 5u);
    EXPECT_EQ(quint64(packed.size()), layout.requiredFileSize());

    const qsizetype fields = FindPayloadFields(packed);
    ASSERT_GT(fields, 0);
    EXPECT_EQ(
        DecodePayloadFields(reinterpret_cast<const unsigned char*>(packed.constData()) + fields),
        layout);
    // Only the reserved numbers changed in the installer's own image.
    QByteArray image = packed.left(bare.size());
    image.replace(fields, PayloadFieldsSize, QByteArray(PayloadFieldsSize, '\0'));
    EXPECT_EQ(image, bare);
    EXPECT_EQ(packed.mid(bare.size()),
              padded(parts.program) + padded(parts.uninstaller) + padded(parts.settings));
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
