// Feeds every file of corpus/<target>/ to its harness, so that an input fuzzing found stays
// a regression test in the ordinary build and, built with the sanitizers, in the fuzzing
// build. A broken invariant or a sanitizer's finding aborts the program naming the file.
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DORVANT_SANITIZED
#endif
#endif
#ifdef DORVANT_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

#ifdef DORVANT_SANITIZED
// A sanitizer's report ends the program: its last line names the input that caused it.
void nameTheInput()
{
    std::fprintf(stderr, "replay stopped by a sanitizer on input: %s\n",
                 dorvant::fuzz::replayedInput());
}
const bool g_namesTheInput = (__sanitizer_set_death_callback(nameTheInput), true);
#endif

using Harness = int (*)(const std::uint8_t*, std::size_t);

struct Target
{
    const char* folder;
    Harness run;
};

constexpr Target kTargets[] = {
    {"act_file", FuzzActFile}, {"settings_file", FuzzSettingsFile},
    {"act_json", FuzzActJson}, {"compose", FuzzCompose},
    {"dates", FuzzDates},      {"photo_index", FuzzPhotoIndex},
    {"picture", FuzzPicture},
};

QString corpusFolder(const char* target)
{
    return QStringLiteral(DORVANT_FUZZ_CORPUS "/") + QLatin1String(target);
}

void replay(const char* target, Harness run)
{
    const QDir folder(corpusFolder(target));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << "no inputs in " << folder.path().toStdString();
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        // An exact-size copy, as libFuzzer hands it over.
        const std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
        dorvant::fuzz::setReplayedInput(qPrintable(file.fileName()));
        std::fprintf(stderr, "%s/%s\n", target, qPrintable(name));
        std::fflush(stderr);
        EXPECT_EQ(run(input.data(), input.size()), 0) << file.fileName().toStdString();
    }
    dorvant::fuzz::setReplayedInput("");
}

class FuzzCorpusReplay : public testing::TestWithParam<Target>
{
};

TEST_P(FuzzCorpusReplay, EveryInputKeepsTheInvariants)
{
    replay(GetParam().folder, GetParam().run);
}

INSTANTIATE_TEST_SUITE_P(Harness, FuzzCorpusReplay, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.folder);
                         });

// A folder without a harness would never be replayed.
TEST(FuzzCorpus, EveryFolderHasAHarness)
{
    QStringList expected;
    for (const Target& target : kTargets) {
        expected << QLatin1String(target.folder);
    }
    expected.sort();
    const QStringList folders = QDir(QStringLiteral(DORVANT_FUZZ_CORPUS))
                                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(folders.join(QLatin1Char(' ')).toStdString(),
              expected.join(QLatin1Char(' ')).toStdString());
}

} // namespace
