// dorvant-cli stats as a user runs it, on a folder counted by hand.
#include "tests/support/CliRunner.h"
#include "tests/support/DashboardFolder.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QJsonObject month(const char* name, int found, int eliminated, int overdue)
{
    return {{"Month", QString::fromUtf8(name)},
            {"Found", found},
            {"Eliminated", eliminated},
            {"OverdueAtEnd", overdue}};
}

QJsonObject person(const char* name, int inTime, int late, int notEliminated, int overdue)
{
    return {{"Name", QString::fromUtf8(name)},
            {"InTime", inTime},
            {"Late", late},
            {"NotEliminated", notEliminated},
            {"Overdue", overdue}};
}

QJsonObject place(const char* station, const char* name, int defects, int repeats)
{
    return {{"Station", QString::fromUtf8(station)},
            {"Place", QString::fromUtf8(name)},
            {"Defects", defects},
            {"Repeats", repeats}};
}

class StatsCli : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dashboard_folder::make(dir.path())); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(StatsCli, SeriesOfAFolderCountedByHand)
{
    const CliRun run = cli({QStringLiteral("stats"), dir.path(), QStringLiteral("--today"),
                            dashboard_folder::TodayText, QStringLiteral("--months"),
                            QStringLiteral("4"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject expected{
        {"Today", QStringLiteral("15.03.2024")},
        // December: the older act in a sub-folder; January ends with the deadline-0 defect
        // and December's overdue one; February ends on the 29th with the defect eliminated
        // on 5 March still overdue and the one due that day not yet; March ends today, with the
        // defect due today not overdue, and holds the act of 20 March.
        {"Months", QJsonArray{month("2023-12", 3, 2, 1), month("2024-01", 4, 0, 2),
                              month("2024-02", 6, 3, 3), month("2024-03", 1, 2, 4)}},
        // Names differing in case are two people; ties go by code point (И < П < и). The act
        // of February 2023 and the one of April 2024 count nowhere.
        {"Responsible", QJsonArray{person("ПД-3", 4, 2, 3, 2), person("Иванов И.И.", 0, 1, 0, 0),
                                   person("ПЧУ", 0, 0, 0, 1), person("иванов И.И.", 0, 0, 0, 1)}},
        // The archived act repeats the January defects; the hidden folder counts nowhere.
        {"RepeatedPlaces",
         QJsonArray{place("Зеленый", "Стр.1", 2, 5), place("Березовая", "Стр.5", 1, 2),
                    place("Зеленый", "Стр.2", 1, 2)}},
        // 3 days, 8 days, 86 days, and the deadline of 0.
        {"OverdueAges", QJsonObject{{"1-3", 1}, {"4-7", 0}, {"8-30", 1}, {"31-90", 1}, {"91+", 1}}},
    };
    EXPECT_EQ(QJsonDocument::fromJson(run.out.toUtf8()).object(), expected)
        << run.out.toStdString();
    // Keys as QJsonObject sorts them, as every command prints.
    EXPECT_EQ(run.out.toUtf8(), QJsonDocument(expected).toJson());
}

TEST_F(StatsCli, ThePeriodCutsEverySeries)
{
    const auto stats = [&](const char* months) {
        const CliRun run = cli({QStringLiteral("stats"), dir.path(), QStringLiteral("--today"),
                                dashboard_folder::TodayText, QStringLiteral("--months"),
                                QString::fromLatin1(months), QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    };
    // 24 months take in the act of February 2023: its finds, its eliminations in March and
    // May, its overdue defect at every month's end from February on, its person, the two
    // repeats it completes, and 389 days past a deadline.
    const QJsonObject longer = stats("24");
    const QJsonArray months = longer["Months"].toArray();
    ASSERT_EQ(months.size(), 24);
    EXPECT_EQ(months[0]["Month"], QStringLiteral("2022-04"));
    const QJsonArray from2023{
        month("2023-02", 4, 0, 2), month("2023-03", 0, 2, 2), month("2023-04", 0, 0, 2),
        month("2023-05", 0, 1, 1), month("2023-06", 0, 0, 1), month("2023-07", 0, 0, 1),
        month("2023-08", 0, 0, 1), month("2023-09", 0, 0, 1), month("2023-10", 0, 0, 1),
        month("2023-11", 0, 0, 1), month("2023-12", 3, 2, 2), month("2024-01", 4, 0, 3),
        month("2024-02", 6, 3, 4), month("2024-03", 1, 2, 5)};
    QJsonArray last14;
    for (qsizetype i = 10; i < months.size(); ++i) {
        last14.append(months[i]);
    }
    EXPECT_EQ(last14, from2023);
    EXPECT_EQ(longer["Responsible"],
              (QJsonArray{person("ПД-3", 4, 4, 3, 2), person("Петров П.П.", 0, 1, 0, 1),
                          person("Иванов И.И.", 0, 1, 0, 0), person("ПЧУ", 0, 0, 0, 1),
                          person("иванов И.И.", 0, 0, 0, 1)}));
    EXPECT_EQ(longer["RepeatedPlaces"],
              (QJsonArray{place("Зеленый", "Стр.1", 2, 6), place("Березовая", "Стр.5", 1, 2),
                          place("Березовая", "Стр.9", 1, 2), place("Зеленый", "Стр.2", 1, 2)}));
    EXPECT_EQ(longer["OverdueAges"],
              (QJsonObject{{"1-3", 1}, {"4-7", 0}, {"8-30", 1}, {"31-90", 1}, {"91+", 2}}));

    // All time begins with the month of the oldest act and counts what 24 months count.
    const QJsonObject all = stats("all");
    EXPECT_EQ(all["Months"], from2023);
    for (const char* key : {"Responsible", "RepeatedPlaces", "OverdueAges"}) {
        EXPECT_EQ(all[key], longer[key]) << key;
    }

    // Every series counts the entries the months count as found.
    for (const char* period : {"1", "4", "12", "13", "24", "all"}) {
        const QJsonObject json = stats(period);
        int found = 0;
        for (const QJsonValue& row : json["Months"].toArray()) {
            found += row["Found"].toInt();
        }
        int people = 0;
        for (const QJsonValue& row : json["Responsible"].toArray()) {
            people += row["InTime"].toInt() + row["Late"].toInt() + row["NotEliminated"].toInt() +
                      row["Overdue"].toInt();
        }
        EXPECT_EQ(people, found) << period;
        int overdue = 0;
        for (const QJsonValue& count : json["OverdueAges"].toObject()) {
            overdue += count.toInt();
        }
        int overduePeople = 0;
        for (const QJsonValue& row : json["Responsible"].toArray()) {
            overduePeople += row["Overdue"].toInt();
        }
        EXPECT_EQ(overdue, overduePeople) << period;
    }
}

TEST_F(StatsCli, MonthsDefaultToTheLastTwelve)
{
    const CliRun run = cli({QStringLiteral("stats"), dir.path(), QStringLiteral("--today"),
                            dashboard_folder::TodayText, QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray months = json["Months"].toArray();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first()["Month"].toString(), QStringLiteral("2023-04"));
    EXPECT_EQ(months.last()["Month"].toString(), QStringLiteral("2024-03"));
    // May 2023 eliminated a defect of an act of February 2023: not in these twelve months.
    EXPECT_EQ(months[1], month("2023-05", 0, 0, 0));
    EXPECT_EQ(json["Responsible"].toArray().size(), 4);
}

TEST_F(StatsCli, BadArgumentsAreRefusedWithAMessage)
{
    const struct
    {
        QStringList args;
        const char* message;
    } cases[] = {
        {{QStringLiteral("--json"), QStringLiteral("--months"), QStringLiteral("0")}, "--months"},
        {{QStringLiteral("--json"), QStringLiteral("--months"), QStringLiteral("год")}, "«год»"},
        {{QStringLiteral("--json"), QStringLiteral("--months"), QStringLiteral("1201")}, "all"},
        {{QStringLiteral("--json"), QStringLiteral("--today"), QStringLiteral("32.01.2024")},
         "32.01.2024"},
        {{}, "--json"},
    };
    for (const auto& c : cases) {
        const CliRun run = cli(QStringList{QStringLiteral("stats"), dir.path()} + c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    const CliRun missing = cli(
        {QStringLiteral("stats"), dir.path() + QStringLiteral("/нет"), QStringLiteral("--json")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());
}

TEST_F(StatsCli, PngIsDrawnWithoutADisplay)
{
    const QString png = dir.path() + QStringLiteral("/сводка.png");
    const CliRun run = cli({QStringLiteral("stats"), dir.path(), QStringLiteral("--today"),
                            dashboard_folder::TodayText, QStringLiteral("--png"), png});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    // Not blank: the bars' colours are there, in each quarter.
    for (int k = 0; k < 4; ++k) {
        QSet<QRgb> colours;
        const QRect quarter((k % 2) * 800, (k / 2) * 600, 800, 600);
        for (int y = quarter.top(); y <= quarter.bottom(); y += 3) {
            for (int x = quarter.left(); x <= quarter.right(); x += 3) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 20) << "chart " << k;
    }
}
