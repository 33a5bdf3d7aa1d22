// "Сводка" through the main window: the charts hold the numbers dorvant-cli stats prints.
#include "editor/shell/DashboardWindow.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DashboardFolder.h"
#include "tests/support/DocxText.h"
#include "tests/support/UserActions.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QWindow>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

// name is the Qt object name of the chart view; the result is null when the window has no such
// view.
QChart* chartOf(DashboardWindow* window, const char* name)
{
    auto* view = window->findChild<QChartView*>(QString::fromLatin1(name));
    return view ? view->chart() : nullptr;
}

// Horizontal charts list their rows bottom up; these read them top down, as a user does.
bool horizontal(QChart* chart)
{
    // A chart with more than one series, such as bars with a line over them, does not count as
    // horizontal and is read in the order it is stored.
    return chart->series().size() == 1 &&
           (chart->series().front()->type() == QAbstractSeries::SeriesTypeHorizontalBar ||
            chart->series().front()->type() == QAbstractSeries::SeriesTypeHorizontalStackedBar);
}

QStringList categories(QChart* chart)
{
    QStringList names = DashboardCategories(chart);
    if (horizontal(chart)) {
        // values turns its numbers round under the same condition, so index i still means the same
        // row in both lists.
        std::reverse(names.begin(), names.end());
    }
    return names;
}

// The values of the bar set or line of that name.
QList<int> values(QChart* chart, const QString& name)
{
    // Stays empty when no set or line has that name. The callers read it with value(i, -1), so a
    // missing number shows up as -1 and cannot pass for a real zero.
    QList<int> out;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets()) {
                if (set->label() == name) {
                    for (int i = 0; i < set->count(); ++i) {
                        out << qRound(set->at(i));
                    }
                }
            }
            // By now out holds just this series' numbers, since horizontal is true for a chart of
            // one series only; otherwise the reversal would also stir up what was gathered before.
            if (horizontal(chart)) {
                std::reverse(out.begin(), out.end());
            }
        } else if (auto* line = qobject_cast<QLineSeries*>(series); line && line->name() == name) {
            for (const QPointF& point : line->points()) {
                out << qRound(point.y());
            }
        }
    }
    return out;
}

// What the four charts of the window show, in the shape of stats --json.
QJsonObject shownSeries(DashboardWindow* window)
{
    // The keys and the nesting must equal those of printedSeries, because the tests compare the
    // two objects whole.
    QJsonObject out;
    QChart* months = chartOf(window, "MonthsChart");
    const QStringList monthNames = categories(months);
    const QList<int> found = values(months, QStringLiteral("Выявлено"));
    const QList<int> eliminated = values(months, QStringLiteral("Устранено"));
    const QList<int> overdue = values(months, QStringLiteral("Просрочено на конец месяца"));
    QJsonArray monthRows;
    for (int i = 0; i < monthNames.size(); ++i) {
        monthRows.append(QJsonObject{{"Month", monthNames[i]},
                                     {"Found", found.value(i, -1)},
                                     {"Eliminated", eliminated.value(i, -1)},
                                     {"OverdueAtEnd", overdue.value(i, -1)}});
    }
    out["Months"] = monthRows;

    QChart* people = chartOf(window, "ResponsibleChart");
    const QStringList names = categories(people);
    const QList<int> inTime = values(people, QStringLiteral("Устранено в срок"));
    const QList<int> late = values(people, QStringLiteral("Устранено не в срок"));
    const QList<int> notEliminated = values(people, QStringLiteral("Не устранено"));
    const QList<int> overduePeople = values(people, QStringLiteral("Просрочено"));
    QJsonArray personRows;
    for (int i = 0; i < names.size(); ++i) {
        personRows.append(QJsonObject{{"Name", names[i]},
                                      {"InTime", inTime.value(i, -1)},
                                      {"Late", late.value(i, -1)},
                                      {"NotEliminated", notEliminated.value(i, -1)},
                                      {"Overdue", overduePeople.value(i, -1)}});
    }
    out["Responsible"] = personRows;

    QChart* places = chartOf(window, "RepeatedPlacesChart");
    const QStringList placeNames = categories(places);
    const QList<int> defects = values(places, QStringLiteral("Повторяющихся неисправностей"));
    const QList<int> repeats = values(places, QStringLiteral("Повторений"));
    QJsonArray placeRows;
    for (int i = 0; i < placeNames.size(); ++i) {
        placeRows.append(QJsonObject{{"Place", placeNames[i]},
                                     {"Defects", defects.value(i, -1)},
                                     {"Repeats", repeats.value(i, -1)}});
    }
    out["RepeatedPlaces"] = placeRows;

    QChart* ages = chartOf(window, "OverdueAgesChart");
    const QList<int> bands = values(ages, QStringLiteral("Просроченных неисправностей"));
    // The ages are compared by position alone: five bands from the youngest to the oldest, in the
    // order printedSeries lists its keys.
    out["OverdueAges"] = QJsonArray{bands.value(0, -1), bands.value(1, -1), bands.value(2, -1),
                                    bands.value(3, -1), bands.value(4, -1)};
    return out;
}

// stats --json in the same shape: month names and "station, place" as the charts name them.
QJsonObject printedSeries(const QString& folder, const QString& months)
{
    const CliRun run = cli({QStringLiteral("stats"), folder, QStringLiteral("--today"),
                            dashboard_folder::TodayText, QStringLiteral("--months"), months,
                            QStringLiteral("--json")});
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // the JSON.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QJsonArray monthRows;
    for (const QJsonValue& value : json["Months"].toArray()) {
        QJsonObject row = value.toObject();
        // Year first, then month: "2024-03" splits into 2024 and 3 and becomes the Russian month
        // name the chart's axis shows.
        const QStringList parts = row["Month"].toString().split(QLatin1Char('-'));
        row["Month"] = RussianMonthText(parts[0].toInt(), parts[1].toInt());
        monthRows.append(row);
    }
    json["Months"] = monthRows;
    QJsonArray placeRows;
    for (const QJsonValue& value : json["RepeatedPlaces"].toArray()) {
        const QJsonObject row = value.toObject();
        placeRows.append(QJsonObject{
            {"Place", row["Station"].toString() + QStringLiteral(", ") + row["Place"].toString()},
            {"Defects", row["Defects"]},
            {"Repeats", row["Repeats"]}});
    }
    json["RepeatedPlaces"] = placeRows;
    // QJsonObject sorts its keys as text, which would put 31-90 before 4-7, so the bands are
    // picked by name.
    const QJsonObject ages = json["OverdueAges"].toObject();
    json["OverdueAges"] =
        QJsonArray{ages["1-3"], ages["4-7"], ages["8-30"], ages["31-90"], ages["91+"]};
    // The charts have no field for the day, and one extra key would make the objects unequal.
    json.remove(QStringLiteral("Today"));
    return json;
}

// Fixture that runs the main window over a prepared acts folder and reaches the dashboard as a
// user does, through the menu, mouse and keys.
class DashboardWindowTest : public ::testing::Test, protected EditorSession
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dashboard_folder::make(folders.acts));
        // The folder and the clock come before start, so the editor meets both from its first
        // moment. The day has to agree with dashboard_folder::TodayText, or the window and the
        // command line would count for different days.
        clock.set(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        start();
    }

    DashboardWindow* openDashboard()
    {
        user->chooseMenu("rabot", "Svodka");
        DashboardWindow* window = nullptr;
        // The window loads its data after it appears, so finding it is not enough and loaded is
        // awaited too. On a timeout the result is null if no window was found.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            window = form->findChild<DashboardWindow*>();
            return window && window->loaded();
        }));
        return window;
    }

    void choosePeriod(DashboardWindow* window, int index)
    {
        auto* period = window->findChild<QComboBox*>(QStringLiteral("Period"));
        ASSERT_NE(period, nullptr);
        QTest::mouseClick(period, Qt::LeftButton);
        // Each loop starts from the index it finds, so at most one of them has keys to press: from
        // 2 to 0 the first does nothing and the second presses Up twice. Choosing the current
        // period presses only Return.
        for (int i = period->currentIndex(); i < index; ++i) {
            QTest::keyClick(period, Qt::Key_Down);
        }
        for (int i = period->currentIndex(); i > index; --i) {
            QTest::keyClick(period, Qt::Key_Up);
        }
        QTest::keyClick(period, Qt::Key_Return);
        ASSERT_EQ(period->currentIndex(), index);
    }
};

} // namespace

// The titles of the four charts.
QStringList titles(DashboardWindow* window)
{
    QStringList out;
    for (const char* name :
         {"MonthsChart", "ResponsibleChart", "RepeatedPlacesChart", "OverdueAgesChart"}) {
        out << chartOf(window, name)->title();
    }
    return out;
}

TEST_F(DashboardWindowTest, ThePeriodCutsEveryChartAsStatsDoesInBothModes)
{
    DashboardWindow* window = openDashboard();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QJsonObject twelve = shownSeries(window);
    // The sizes are pinned first, because two empty objects would also compare equal below.
    ASSERT_EQ(twelve["Months"].toArray().size(), 12);
    ASSERT_EQ(twelve["Responsible"].toArray().size(), 4);
    ASSERT_EQ(twelve["RepeatedPlaces"].toArray().size(), 3);
    EXPECT_EQ(twelve, printedSeries(folders.acts, QStringLiteral("12")));

    // index is the row in the Period box, months the matching --months argument, and title the
    // part that all four chart titles must contain. All time counts 14 months: February to
    // December 2023 make 11 and January to March 2024 another 3.
    const struct
    {
        int index;
        const char* months;
        const char* title;
        int monthCount;
        int firstYear;
        int firstMonth;
    } periods[] = {
        {1, "24", "за 24 месяца: апрель 2022 – март 2024", 24, 2022, 4},
        // All time begins with the month of the oldest act.
        {2, "all", "за всё время: февраль 2023 – март 2024", 14, 2023, 2},
        {0, "12", "за 12 месяцев: апрель 2023 – март 2024", 12, 2023, 4},
    };
    for (const auto& p : periods) {
        choosePeriod(window, p.index);
        const QJsonObject shown = shownSeries(window);
        EXPECT_EQ(shown, printedSeries(folders.acts, QString::fromLatin1(p.months))) << p.months;
        const QJsonArray months = shown["Months"].toArray();
        ASSERT_EQ(months.size(), p.monthCount) << p.months;
        EXPECT_EQ(months.first()["Month"], RussianMonthText(p.firstYear, p.firstMonth));
        for (const QString& title : titles(window)) {
            EXPECT_TRUE(title.contains(QString::fromUtf8(p.title)))
                << p.months << " " << title.toStdString();
        }
        // The act of February 2023 changes every chart but the months it is not in.
        if (p.index != 0) {
            for (const char* key : {"Responsible", "RepeatedPlaces", "OverdueAges"}) {
                EXPECT_NE(shown[key], twelve[key]) << p.months << " " << key;
            }
        }
    }
    // The table ends with index 0, so after the two longer periods the window must be back at
    // exactly its first numbers.
    EXPECT_EQ(shownSeries(window), twelve);
    // The closed window deletes itself, and the next may be made at its address.
    const QPointer<DashboardWindow> closed(window);
    window->close();
    // One turn of the event loop lets the deletion posted by close happen.
    QTest::qWait(0);

    user->chooseMenu("Rezim_Men", "Disp_Men");
    DashboardWindow* again = nullptr;
    user->chooseMenu("rabot", "Svodka");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (DashboardWindow* w : form->findChildren<DashboardWindow*>()) {
            // closed turns null once the old window is gone and then excludes nothing; if it still
            // lives, it is passed over here.
            if (w != closed && w->loaded()) {
                again = w;
            }
        }
        return again != nullptr;
    }));
    choosePeriod(again, 1);
    EXPECT_EQ(shownSeries(again), printedSeries(folders.acts, QStringLiteral("24")));
}

// The texts a chart shows that Qt Charts cut to "..." for want of room.
QStringList cutTexts(QChartView* view)
{
    // Reads the text items in the scene, not pixels, so the chart must have been laid out at its
    // size before the call. Items of other kinds give null from the cast and are skipped.
    QStringList cut;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text && text->isVisible() && text->toPlainText().contains(QStringLiteral("..."))) {
            cut << text->toPlainText();
        }
    }
    return cut;
}

TEST_F(DashboardWindowTest, FitsTheScreenAndNoLabelIsCutDownTo1024x700)
{
    ASSERT_TRUE(dashboard_folder::crowd(folders.acts));
    DashboardWindow* window = openDashboard();
    ASSERT_NE(window, nullptr);
    // availableGeometry leaves out the space taken by panels, and frameGeometry includes the title
    // bar, so the whole framed window has to fit.
    const QRect free = window->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(window->frameGeometry()))
        << free.width() << "x" << free.height() << " holds no " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height();
    auto* save = window->findChild<QPushButton*>(QStringLiteral("SavePng"));
    EXPECT_TRUE(free.contains(QRect(save->mapToGlobal(QPoint(0, 0)), save->size())));

    // Every period is tried at every size, nine layouts in all, since a longer span brings other
    // labels to the same width.
    for (const QSize size : {QSize(1024, 700), QSize(1100, 700), QSize(1400, 960)}) {
        window->resize(size);
        for (int period = 0; period < 3; ++period) {
            choosePeriod(window, period);
            QTest::qWait(50);
            for (QChartView* view : window->findChildren<QChartView*>()) {
                view->grab(); // lays the chart out at its size
                EXPECT_EQ(cutTexts(view), QStringList())
                    << size.width() << "x" << size.height() << " period " << period << " "
                    << view->objectName().toStdString();
                EXPECT_TRUE(view->chart()->legend()->isVisible());
            }
        }
    }
}

TEST_F(DashboardWindowTest, SavesTheChartsAsAPicture)
{
    DashboardWindow* window = openDashboard();
    ASSERT_NE(window, nullptr);
    // The chosen name has no extension, and the file looked for below does: the window has to add
    // .png.
    const QString path = home.filePath(QStringLiteral("сводка"));
    // The answer is queued before the click, as the save dialog asks for it while the click is
    // handled.
    dialogs.saveFiles.push_back(path);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("SavePng")), Qt::LeftButton);
    ASSERT_EQ(dialogs.count(Kind::SaveFile), 1);
    const QImage image(path + QStringLiteral(".png"), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    EXPECT_EQ(dialogs.count(Kind::Message), 0);
    // The picture and its proposed name say what it shows: folder, date and period.
    EXPECT_EQ(
        QFileInfo(dialogs.texts(Kind::SaveFile).front()).fileName(),
        QStringLiteral("Сводка %1 15.03.2024 за 12 месяцев.png").arg(QDir(folders.acts).dirName()));
    // Title and Description are text fields stored in the PNG itself, so the saved picture can be
    // told apart without its file name.
    EXPECT_EQ(
        image.text(QStringLiteral("Title")),
        QStringLiteral("Сводка по актам на 15.03.2024, за 12 месяцев: апрель 2023 – март 2024"));
    EXPECT_EQ(image.text(QStringLiteral("Description")),
              QStringLiteral("Папка: ") + QDir::toNativeSeparators(folders.acts));

    // Another period: another picture and name.
    choosePeriod(window, 2);
    dialogs.saveFiles.push_back(home.filePath(QStringLiteral("всё.png")));
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("SavePng")), Qt::LeftButton);
    ASSERT_EQ(dialogs.count(Kind::SaveFile), 2);
    EXPECT_TRUE(dialogs.texts(Kind::SaveFile)[1].endsWith(QStringLiteral("за всё время.png")));
    EXPECT_TRUE(QImage(home.filePath(QStringLiteral("всё.png")))
                    .text(QStringLiteral("Title"))
                    .endsWith(QStringLiteral("за всё время: февраль 2023 – март 2024")));

    // A folder that cannot be written: a message naming the file, nothing else changes.
    dialogs.saveFiles.push_back(home.filePath(QStringLiteral("нет/сводка.png")));
    // The folder нет does not exist, so the write fails; the message count was still 0 after the
    // first save and is 1 now.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("SavePng")), Qt::LeftButton);
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Message).front().contains(QStringLiteral("сводка.png")));
}

TEST_F(DashboardWindowTest, HoverShowsTheNumberAndADamagedActIsNamed)
{
    // Plain text in a file named like an act: the scan must report it and still load the window.
    // It is written before the window opens, so it is there when the folder is read.
    QFile damaged(folders.acts + QStringLiteral("/ПД-9 01.03.2024.cod"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("не акт");
    damaged.close();
    DashboardWindow* window = openDashboard();
    ASSERT_NE(window, nullptr);
    auto* status = window->findChild<QLabel*>(QStringLiteral("Status"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().contains(QStringLiteral("не прочитано: 1")))
        << status->text().toStdString();
    EXPECT_TRUE(status->toolTip().contains(QStringLiteral("ПД-9 01.03.2024.cod")));

    // The mouse over the "8–30" bar of the ages chart: its exact number.
    auto* view = window->findChild<QChartView*>(QStringLiteral("OverdueAgesChart"));
    ASSERT_NE(view, nullptr);
    QChart* chart = view->chart();
    QAbstractSeries* series = chart->series().front();
    // Categories sit at whole numbers from 0, so x = 2 is the third band, 8–30. Its bar is 1 high,
    // which makes y = 0.5 the middle of the bar.
    const QPointF inBar = chart->mapToPosition(QPointF(2, 0.5), series);
    // Chart coordinates go to the scene and then to viewport pixels; the assertion below keeps the
    // mouse from being sent to a spot that is scrolled or cut out of view.
    const QPoint at = view->mapFromScene(chart->mapToScene(inBar));
    ASSERT_TRUE(view->viewport()->rect().contains(at));
    // Straight to the dashboard's window, as a window system hands the mouse to the window in
    // front: the offscreen platform has no stacking and would give it to the main window below.
    QWindow* shown = window->windowHandle();
    ASSERT_NE(shown, nullptr);
    const QPoint inWindow = view->viewport()->mapTo(window, at);
    // The first move stops 10 pixels above the target, so the second is a real change of position
    // onto the bar.
    QTest::mouseMove(shown, inWindow + QPoint(0, -10));
    QTest::mouseMove(shown, inWindow);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("8–30\nПросроченных неисправностей: 1"));
}

// How many pictures the document holds, and the first one.
int pictureCount(const QString& docx, QImage* first = nullptr)
{
    // Counts drawing elements in the document's XML and takes the picture by its name in the zip.
    // If the entry is missing or no PNG, *first becomes a null image, which the caller has to
    // check.
    const QByteArray xml = docx_text::documentXml(docx);
    EXPECT_FALSE(xml.isEmpty()) << docx.toStdString();
    if (first) {
        *first = QImage::fromData(docx_text::zipEntry(docx, "word/media/image1.png"), "PNG");
    }
    return static_cast<int>(xml.count("<w:drawing>"));
}

TEST_F(DashboardWindowTest, ReportAndOverdueListCarryTheirCharts)
{
    // The window's report: the per-person chart under the table.
    user->chooseMenu("rabot", "V_AnalKMO");
    // The finished report is handed over as a file URL, which the recording dialogs keep instead
    // of opening; that gives the test its path.
    ASSERT_EQ(dialogs.count(Kind::Url), 1);
    QImage chart;
    EXPECT_EQ(pictureCount(QUrl(dialogs.texts(Kind::Url)[0]).toLocalFile(), &chart), 1);
    ASSERT_FALSE(chart.isNull());
    EXPECT_EQ(chart.size(), QSize(960, 780));

    // The command line's documents: the report, the overdue list with the age chart, and
    // the late list without one.
    const struct
    {
        const char* command;
        int pictures;
    } cases[] = {{"report", 1}, {"overdue", 1}, {"late", 0}};
    for (const auto& c : cases) {
        // The name ends in .doc, yet pictureCount unpacks the result as a docx zip: the extension
        // does not set the format.
        const QString out = home.filePath(QString::fromLatin1(c.command) + QStringLiteral(".doc"));
        const CliRun run = cli({QString::fromLatin1(c.command), folders.acts, QStringLiteral("-o"),
                                out, QStringLiteral("--today"), dashboard_folder::TodayText});
        ASSERT_EQ(run.exitCode, 0) << c.command << run.err.toStdString();
        EXPECT_EQ(pictureCount(out), c.pictures) << c.command;
    }
}

TEST(DashboardCharts, PeopleBeyondFifteenAreSummedAsTheRest)
{
    DashboardStats stats;
    // inTime falls from 20 to 4 by person, and each has one overdue. Fifteen keep their own row,
    // so numbers 115 and 116, with 5 and 4 in time, fall into the sum.
    for (int i = 0; i < 17; ++i) {
        DashboardPerson person{cp("Лицо ") + QByteArray::number(100 + i)};
        person.inTime = 20 - i;
        person.overdue = 1;
        stats.responsible.push_back(person);
    }
    // The returned chart belongs to the caller here, with no view or scene to delete it.
    std::unique_ptr<QChart> chart(MakeDashboardChart(DashboardChart::Responsible, stats));
    const QStringList names = categories(chart.get());
    ASSERT_EQ(names.size(), 16);
    EXPECT_EQ(names.first(), QStringLiteral("Лицо 100"));
    EXPECT_EQ(names[14], QStringLiteral("Лицо 114"));
    EXPECT_EQ(names.last(), QStringLiteral("Остальные"));
    EXPECT_EQ(values(chart.get(), QStringLiteral("Устранено в срок")).last(), 5 + 4);
    EXPECT_EQ(values(chart.get(), QStringLiteral("Просрочено")).last(), 2);
}

TEST(DashboardCharts, DrawnOffscreenAtTheAskedSizeAndNotBlank)
{
    DashboardStats stats;
    stats.overdueAges = {3, 0, 7, 1, 2};
    const QImage image = DrawDashboardChart(DashboardChart::OverdueAges, stats, QSize(640, 480));
    ASSERT_EQ(image.size(), QSize(640, 480));
    // The red bars of the ages are drawn.
    int red = 0;
    // Every second pixel in both directions is sampled, a quarter of the image: 320 × 240 = 76800
    // points. More than 500 red ones mean an area of about 2000 pixels, which stray dots would not
    // reach.
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 500);
}
