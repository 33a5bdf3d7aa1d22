// Dispatcher mode through the main window, driven by mouse and keys.
#include "common/platform/TemporaryDocuments.h"
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryListModel.h"
#include "editor/word/DefectListBuilder.h"
#include "tests/analysis/DispatcherFixture.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DocxText.h"
#include "tests/support/HostileFolder.h"
#include "tests/support/TestFiles.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

TEST_F(Dispatcher, SwitchingBothWays)
{
    user->type("Edit4", u("Председатель"));
    user->type("ComboBoxNO", QStringLiteral("3"));
    toDispatcher();
    EXPECT_TRUE(form->state().DispatcherMode);
    EXPECT_TRUE(user->control("GroupBox_Disp")->isVisible());
    EXPECT_FALSE(user->control("GroupBox_Str")->isVisible());
    EXPECT_EQ(user->control<QAbstractButton>("Dispr")->text(), u("Акт"));
    EXPECT_EQ(user->control<QAbstractButton>("Dalee")->text(), u("Далее"));
    for (const char* field : {"DateEdit1", "ComboBoxNO", "Edit4", "Edit1", "ComboBox_Dop"}) {
        EXPECT_FALSE(user->control(field)->isEnabled()) << field;
    }
    const auto action = [this](const char* name) {
        return form->findChild<QAction*>(QString::fromLatin1(name));
    };
    for (const char* item : {"Anal_KMO", "V_Prosr", "V_Pr", "Pois_Povtr", "Ak_MO", "V_AnalKMO"}) {
        EXPECT_TRUE(action(item)->isEnabled()) << item;
    }
    EXPECT_FALSE(action("Otk_Fail")->isEnabled());
    EXPECT_FALSE(action("Disp_Men")->isEnabled());
    EXPECT_EQ(listed(), (QStringList{u(kFirst), u(kSecond)}));
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 0"));
    EXPECT_TRUE(label("Label157").isEmpty());

    pick(kFirst);
    user->click("Dispr");
    EXPECT_FALSE(form->state().DispatcherMode);
    EXPECT_TRUE(user->control("GroupBox_Str")->isVisible());
    EXPECT_FALSE(user->control("GroupBox_Disp")->isVisible());
    EXPECT_EQ(user->control<QAbstractButton>("Dalee")->text(), u("Следующее место"));
    EXPECT_TRUE(form->entries().empty());
    // A fresh header dated today; the chairman stays.
    EXPECT_EQ(user->control<QLineEdit>("DateEdit1")->text(), QStringLiteral("12.03.2008"));
    EXPECT_TRUE(user->control<QComboBox>("ComboBoxNO")->currentText().isEmpty());
    EXPECT_EQ(user->control<QLineEdit>("Edit4")->text(), u("Иванов И.И."));
    EXPECT_TRUE(action("Disp_Men")->isEnabled());
    EXPECT_FALSE(action("Ak_MO")->isEnabled());
    EXPECT_FALSE(action("Anal_KMO")->isEnabled());
}

TEST_F(Dispatcher, PickingAnotherActSavesTheEliminationsOfTheFirst)
{
    toDispatcher();
    pick(kFirst);
    EXPECT_EQ(label("Label157"), u("ПД-3 01.03.2008.cod"));
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 3"));
    EXPECT_EQ(label("Label155"), u("С истёкшим сроком: 3"));
    EXPECT_EQ(QApplication::focusWidget(), user->control("Edit155"));

    typeNumbers("1,3");
    EXPECT_TRUE(user->control<QLineEdit>("Edit155")->text().isEmpty());
    EXPECT_EQ(label("Label153"), u("Выполненных: 2"));
    EXPECT_EQ(label("Label152"), u("Выполненных не в срок: 2"));
    EXPECT_EQ(label("Label154"), u("Не выполненных: 1"));

    pick(kSecond);
    EXPECT_EQ(label("Label157"), u("ПД-4 02.03.2008.cod"));
    const EntryList first = stored(actPath(kFirst));
    ASSERT_EQ(first.size(), 3u);
    const DayNumber today = dayNumber(QDate(2008, 3, 12));
    EXPECT_EQ(first[0].EliminationDate, today);
    EXPECT_EQ(first[1].EliminationDate, 0);
    EXPECT_EQ(first[2].EliminationDate, today);

    // A number past the act's entries is refused, and the field keeps the text.
    typeNumbers("1,5");
    EXPECT_EQ(dialogs.texts(Kind::Message).value(0).trimmed(),
              u("Число привышает количество пунктов."));
    EXPECT_EQ(user->control<QLineEdit>("Edit155")->text(), QStringLiteral("1,5"));
    EXPECT_EQ(form->entries()[0].EliminationDate, today);
}

TEST_F(Dispatcher, TheLastEliminationMovesTheActAndItsDocument)
{
    ASSERT_TRUE(writeAll(folders.acts + u("/ПД-4 02.03.2008.doc"), QByteArray("document")));
    QDir().mkpath(folders.acts + u("/Отработанные"));
    ASSERT_TRUE(writeAll(archived(kSecond), QByteArray("an older copy")));
    toDispatcher();
    pick(kSecond);
    typeNumbers("1-2");
    EXPECT_EQ(dialogs.texts(Kind::Message).value(0).trimmed(),
              u("АКТ ПД-4 02.03.2008  отработан."));
    EXPECT_FALSE(QFile::exists(actPath(kSecond)));
    EXPECT_FALSE(QFile::exists(folders.acts + u("/ПД-4 02.03.2008.doc")));
    // Another act of that name is in the archive already: it stays, and this one and its
    // document take the next free name together.
    EXPECT_EQ(readAll(archived(kSecond)), QByteArray("an older copy"));
    EXPECT_FALSE(QFile::exists(archived("ПД-4 02.03.2008.doc")));
    const QString moved = archived("ПД-4 02.03.2008 (2).cod");
    ASSERT_EQ(stored(moved).size(), 2u);
    EXPECT_EQ(stored(moved)[1].EliminationDate, dayNumber(QDate(2008, 3, 12)));
    EXPECT_EQ(readAll(archived("ПД-4 02.03.2008 (2).doc")), QByteArray("document"));
    EXPECT_TRUE(user->control<QStatusBar>("StatusBar1")
                    ->currentMessage()
                    .contains(u("ПД-4 02.03.2008 (2).cod")));
    EXPECT_EQ(listed(), QStringList{u(kFirst)});
    EXPECT_TRUE(form->entries().empty());
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());
}

TEST_F(Dispatcher, AMoveThatFailsKeepsTheActSavedAndSaysWhy)
{
    // A file where the folder should be: it cannot be made.
    ASSERT_TRUE(writeAll(folders.acts + u("/Отработанные"), QByteArray("in the way")));
    toDispatcher();
    pick(kSecond);
    typeNumbers("1-2");
    const QStringList messages = dialogs.texts(Kind::Message);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(u("Отработанные"))) << messages[1].toStdString();
    const EntryList kept = stored(actPath(kSecond));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(kept[0].EliminationDate, 0);
    EXPECT_NE(kept[1].EliminationDate, 0);
    EXPECT_EQ(listed(), (QStringList{u(kFirst), u(kSecond)}));
}

TEST_F(Dispatcher, TheListFollowsTheFolder)
{
    toDispatcher();
    storeAct("ПД-5 03.03.2008.cod", "03.03.2008", 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return listed().size() == 3; }, 5000));
    EXPECT_EQ(listed(), (QStringList{u(kFirst), u(kSecond), u("ПД-5 03.03.2008.cod")}));
}

TEST_F(Dispatcher, ADamagedActIsToldAndTheOpenActStays)
{
    toDispatcher();
    pick(kFirst);
    ASSERT_TRUE(writeAll(actPath(kSecond), QByteArray("\x05\x00", 2)));
    pick(kSecond);
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Message)[0].contains(actPath(kSecond)));
    EXPECT_EQ(label("Label157"), u("ПД-3 01.03.2008.cod"));
    EXPECT_EQ(form->entries().size(), 3u);
}

// "  Анализ актов" over the acts of the folder, not of its sub-folders; nothing is saved after.
TEST_F(Dispatcher, AnalysisCountsEveryActOfTheFolder)
{
    storeAct(kFirst, "01.03.2008", 3, 1);
    storeAct(kSecond, "02.03.2008", 2, 1);
    QDir().mkpath(folders.acts + u("/Отработанные"));
    storeAct("ПД-9 01.01.2008.cod", "01.01.2008", 4, 0, folders.acts + u("/Отработанные"));
    // The command line reads the same folder to the same numbers, and changes nothing.
    const CliRun analyzed = cli({QStringLiteral("analyze"), folders.acts, QStringLiteral("--today"),
                                 QStringLiteral("12.03.2008")});
    ASSERT_EQ(analyzed.exitCode, 0) << analyzed.err.toStdString();
    const QJsonObject counts =
        QJsonDocument::fromJson(analyzed.out.toUtf8()).object().value("Counts").toObject();
    toDispatcher();
    user->chooseMenu("rabot", "Anal_KMO");
    const struct
    {
        const char* label;
        const char* caption;
        const char* key;
    } shown[] = {
        {"Label150", "Количество неисправностей: ", "Total"},
        {"Label151", "Выполненных в срок: ", "DoneInTime"},
        {"Label152", "Выполненных не в срок: ", "DoneLate"},
        {"Label153", "Выполненных: ", "Done"},
        {"Label154", "Не выполненных: ", "NotDone"},
        {"Label155", "С истёкшим сроком: ", "Overdue"},
    };
    for (const auto& s : shown) {
        EXPECT_EQ(label(s.label),
                  u(s.caption) + QString::number(counts.value(QLatin1String(s.key)).toInt()))
            << s.label;
    }
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 5"));
    EXPECT_EQ(label("Label151"), u("Выполненных в срок: 2"));
    EXPECT_EQ(label("Label153"), u("Выполненных: 2"));
    EXPECT_EQ(label("Label154"), u("Не выполненных: 3"));
    EXPECT_EQ(label("Label157"), u("Анализ актов"));
    EXPECT_EQ(form->state().CurrentFilePath, AnalysisSentinel);
    EXPECT_FALSE(user->control("Edit155")->isEnabled());
    EXPECT_TRUE(user->control<QLineEdit>("Edit6")->text().isEmpty());
    EXPECT_EQ(user->control<QLineEdit>("DateEdit1")->text(), QStringLiteral("12.03.2008"));

    // The merged list is never written, not even the settings.
    const QByteArray before = readAll(actPath(kFirst));
    QFile::remove(folders.settings + QStringLiteral("/Nastr.ini")); // written before the scan
    user->key(Qt::Key_F4);
    EXPECT_EQ(readAll(actPath(kFirst)), before);
    EXPECT_FALSE(QFile::exists(folders.settings + QStringLiteral("/Nastr.ini")));
}

// A worked-out act read while the list holds nothing else is closed and moved by the scan.
TEST_F(Dispatcher, AnalysisClosesAWorkedOutActReadFirst)
{
    storeAct(kFirst, "01.03.2008", 2, 2);
    toDispatcher();
    user->chooseMenu("rabot", "Anal_KMO");
    EXPECT_EQ(dialogs.texts(Kind::Message).value(0).trimmed(),
              u("АКТ ПД-3 01.03.2008  отработан."));
    EXPECT_TRUE(QFile::exists(archived(kFirst)));
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 2"));
    EXPECT_EQ(form->shownEntries().size(), 2u);
}

// "  Вывести анализ акта": one row per responsible person, shown as an unsaved document.
TEST_F(Dispatcher, AnalysisReportIsShown)
{
    user->chooseMenu("rabot", "V_AnalKMO");
    ASSERT_EQ(dialogs.count(Kind::Url), 1)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    EXPECT_TRUE(dialogs.texts(Kind::Url)[0].endsWith(QStringLiteral(".docx")) ||
                dialogs.texts(Kind::Url)[0].endsWith(QStringLiteral(".doc")))
        << dialogs.texts(Kind::Url)[0].toStdString();
    // In act editing mode the next act starts afresh, outside the merged list.
    EXPECT_TRUE(form->entries().empty());
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());
}

namespace {

docx_text::Parsed shownDocument(const RecordingDialogs& dialogs)
{
    const QStringList urls = dialogs.texts(Kind::Url);
    return urls.isEmpty()
               ? docx_text::Parsed{}
               : docx_text::parse(docx_text::documentXml(QUrl(urls.back()).toLocalFile()));
}

} // namespace

// "  Вывести с истекшим сроком": the analysis, then the list of every act of the folder,
// row for row what the command line prints; nothing late gives no document and no message.
TEST_F(Dispatcher, OverdueListIsShownAsTheCommandLinePrintsIt)
{
    storeAct(kFirst, "01.03.2008", 3, 1);
    toDispatcher();
    user->chooseMenu("rabot", "V_Prosr");
    ASSERT_EQ(dialogs.count(Kind::Url), 1)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    QString error;
    EXPECT_EQ(QFileInfo(QUrl(dialogs.texts(Kind::Url)[0]).toLocalFile()).path(),
              TemporaryDocumentsFolder(error));
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 5"));
    const docx_text::Parsed doc = shownDocument(dialogs);
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs.front(), u("Неисправности с истекшим сроком на 12 марта 2008 года."));

    const CliRun listed = cli({QStringLiteral("overdue"), folders.acts, QStringLiteral("--today"),
                               QStringLiteral("12.03.2008")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(listed.out.toUtf8()).object()["Rows"].toArray();
    ASSERT_EQ(rows.size(), 5); // one station group and four open entries
    ASSERT_EQ(doc.rows.size(), 6u);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        const QStringList& cells = doc.rows[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(cells[1],
                  r.contains("Group") ? r["Group"].toString() : r["DefectText"].toString());
        if (!r.contains("Group")) {
            EXPECT_EQ(cells[4], QString::number(r["Days"].toInt()));
        }
    }

    // Everything was eliminated in time: nothing is late.
    user->chooseMenu("rabot", "V_Pr");
    EXPECT_EQ(dialogs.count(Kind::Url), 1);
    EXPECT_EQ(dialogs.count(Kind::Message), 0);
}

// "  Срок истекает" with nothing coming due opens nothing and says so.
TEST_F(Dispatcher, NothingComingDueIsSaid)
{
    toDispatcher();
    user->chooseMenu("rabot", "Srok_Ist");
    EXPECT_EQ(dialogs.count(Kind::Url), 0);
    EXPECT_EQ(dialogs.count(Kind::Message), 0);
    EXPECT_EQ(label("StatusPanel1"), u("В ближайшие 3 рабочих дня сроки не истекают"));
    // Read to its last word in the panel that shows it.
    auto* panel = user->control<QLabel>("StatusPanel1");
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()),
              panel->contentsRect().width() - panel->indent())
        << panel->contentsRect().width();
}

// "  Поиск повторений" reads the worked-out acts too, and leaves the list empty.
TEST_F(Dispatcher, RepeatSearchOverTheFolderTree)
{
    QDir().mkpath(folders.acts + u("/Отработанные"));
    storeAct("ПД-9 01.01.2008.cod", "01.01.2008", 1, 1, folders.acts + u("/Отработанные"));
    toDispatcher();
    user->chooseMenu("rabot", "Pois_Povtr");
    ASSERT_EQ(dialogs.count(Kind::Url), 1)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    const docx_text::Parsed doc = shownDocument(dialogs);
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs.front(), u("Повторяющиеся неисправности на 12 марта 2008 года."));
    ASSERT_EQ(doc.tables.size(), 2u); // the header and one repeated defect
    EXPECT_EQ(doc.tables[1].size(), 6u);
    EXPECT_EQ(label("StatusPanel1"), u("Неисправностей: 1"));
    EXPECT_TRUE(form->entries().empty());
    EXPECT_EQ(form->state().CurrentFilePath, AnalysisSentinel);
    EXPECT_FALSE(user->control("Edit155")->isEnabled());
}

// "  Реестр в Excel" in both modes: the book lies in the acts folder and is opened.
TEST_F(Dispatcher, RegisterIsWrittenBesideTheActsAndOpened)
{
    QDir().mkpath(folders.acts + u("/Отработанные"));
    storeAct("ПД-9 01.01.2008.cod", "01.01.2008", 1, 1, folders.acts + u("/Отработанные"));
    const QString book = folders.acts + u("/Реестр 12.03.2008.xlsx");
    for (const bool dispatcher : {false, true}) {
        if (dispatcher) {
            toDispatcher();
        }
        QFile::remove(book);
        dialogs.clear();
        user->chooseMenu("rabot", "Reestr");
        ASSERT_EQ(dialogs.count(Kind::Url), 1)
            << dialogs.texts(Kind::Message).join(u("|")).toStdString();
        EXPECT_EQ(QUrl(dialogs.texts(Kind::Url)[0]).toLocalFile(), book);
        // The header and the 3 + 2 + 1 entries of the folder tree.
        EXPECT_EQ(docx_text::zipEntry(book, "xl/worksheets/sheet1.xml").count("<row "), 7);
        EXPECT_EQ(label("StatusPanel1"), u("Реестр: 6 неисправностей"));
        user->activate();
    }
}

// Two stations of one section on one day, both worked out: two acts in the archive.
TEST_F(Dispatcher, TwoActsOfOneDayBothReachTheArchiveWhole)
{
    user->type("DateEdit1", QStringLiteral("12032008"));
    user->type("ComboBoxNO", QStringLiteral("3"));
    user->type("ComboBox2", u("Луга"));
    user->type("Edit6", u("Петров"));
    user->compose(u("Стр.12"), {"CheckBox131"});
    user->compose(u("Стр.14"), {"CheckBox131", "CheckBox270"});
    user->key(Qt::Key_F4);
    const QString first = actPath("ПД-3 12.03.2008.cod");
    const std::size_t firstCount = stored(first).size();
    ASSERT_EQ(firstCount, 3u);

    toDispatcher();
    pick("ПД-3 12.03.2008.cod");
    typeNumbers("1-3");
    ASSERT_TRUE(QFile::exists(archived("ПД-3 12.03.2008.cod")));

    toDispatcher(); // back to composing
    user->type("DateEdit1", QStringLiteral("12032008"));
    user->type("ComboBoxNO", QStringLiteral("3"));
    user->type("ComboBox2", u("Мга"));
    user->type("Edit6", u("Петров"));
    user->compose(u("Стр.3"), {"CheckBox131"});
    user->key(Qt::Key_F4);
    // The name of the archived act is not free.
    const QString second = actPath("ПД-3 12.03.2008 (2).cod");
    ASSERT_TRUE(QFile::exists(second)) << QDir(folders.acts).entryList().join(u(",")).toStdString()
                                       << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    EXPECT_FALSE(QFile::exists(first));

    toDispatcher();
    pick("ПД-3 12.03.2008 (2).cod");
    typeNumbers("1");
    EXPECT_EQ(stored(archived("ПД-3 12.03.2008.cod")).size(), firstCount);
    EXPECT_EQ(stored(archived("ПД-3 12.03.2008 (2).cod")).size(), 1u);
    EXPECT_TRUE(listed().isEmpty() || !listed().contains(u("ПД-3 12.03.2008 (2).cod")));
}

// Marks typed for an act are not taken by the merged list of the analysis, and the chairman
// stays the user's.
TEST_F(Dispatcher, TheAnalysisListTakesNoMarksAndKeepsTheChairman)
{
    user->type("Edit4", u("Сидоров С.С."));
    user->type("Edit5", u("ПЧ"));
    toDispatcher();
    user->chooseMenu("rabot", "Anal_KMO");
    EXPECT_EQ(user->control<QLineEdit>("Edit4")->text(), u("Сидоров С.С."));
    EXPECT_EQ(user->control<QLineEdit>("Edit5")->text(), u("ПЧ"));

    pick(kFirst);
    user->type("Edit155", QStringLiteral("1"));
    user->chooseMenu("rabot", "Anal_KMO");
    const QByteArray before = readAll(actPath(kFirst));
    user->click("Dalee");
    EXPECT_TRUE(user->control<QLineEdit>("Edit155")->text().isEmpty());
    EXPECT_FALSE(user->control("Edit155")->isEnabled());
    const EntryView shown = form->shownEntries();
    ASSERT_EQ(shown.size(), 5u);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown.at(i).EliminationDate, 0);
    }
    EXPECT_EQ(label("Label153"), u("Выполненных: 0"));
    EXPECT_EQ(readAll(actPath(kFirst)), before);
}

// A folder that holds more than acts: the analysis reads the good acts and names each bad
// file once, with its reason.
TEST_F(Dispatcher, TheAnalysisOfAHostileFolderNamesEachBadFileOnce)
{
    user.reset();
    form.reset();
    QDir(folders.acts).removeRecursively();
    ASSERT_TRUE(MakeHostileFolder(folders.acts));
    start();
    toDispatcher();
    EXPECT_TRUE(listed().contains(HostileWindowsName()));
    EXPECT_FALSE(listed().contains(u("y.cod")));
    user->chooseMenu("rabot", "Anal_KMO");
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 9"));
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    const QString told = dialogs.texts(Kind::Message).front();
    for (const HostileFile& file : HostileFiles()) {
        EXPECT_EQ(told.count(u("/") + u(file.name) + u("»")), 1) << file.name;
        EXPECT_TRUE(told.contains(u(file.reason))) << file.name;
    }
}

namespace {

// Acts whose entries differ in every text, the stations out of order, the deadlines around
// 12.03.2008 so that each kind of list has rows: a field or a row taken from the wrong
// place in the merged list shows.
void storeVariedActs(const QString& folder)
{
    const char* const stations[] = {"Сосновка", "Луга", "Перегон Луга - Сосновка"};
    // The fifth has no deadline and was eliminated on 03.03: late against the day after its
    // own act's date in the first act, in time against the last act's.
    const int deadlines[] = {10, 13, 20, 8, 0, 14};
    const int eliminations[] = {0, 0, 0, 11, 3, 0};
    for (int act = 0; act < 3; ++act) {
        ActHeader header;
        header.InspectionDate = QByteArray::number(act + 1).rightJustified(2, '0') + ".03.2008";
        header.SectionNo = QByteArray::number(act + 2);
        header.Station = cp(stations[act]);
        EntryList entries;
        for (int i = 0; i < 6; ++i) {
            DefectEntry entry;
            entry.Place = cp("Стр.") + QByteArray::number(act * 10 + i);
            entry.PhraseCode = static_cast<quint8>(i % 2 == 0 ? 0 : 3 + i);
            entry.FreeText = i % 2 == 0 ? cp("Излом накладки ") + QByteArray::number(act) : "";
            entry.ResponsibleIndex = static_cast<quint8>(i % 3);
            entry.ResponsibleText = cp("Мастер ") + QByteArray::number(i);
            entry.Deadline = deadlines[i] ? dayNumber(QDate(2008, 3, deadlines[i])) : 0;
            entry.EliminationDate =
                eliminations[i] ? dayNumber(QDate(2008, 3, eliminations[i])) : 0;
            entry.Station = cp(stations[(act + i) % 3]);
            entry.SectionNo = header.SectionNo;
            entries.push_back(entry);
        }
        QString error;
        ASSERT_TRUE(SaveActFile(folder + u("/ПД-") + QString::number(act + 5) + u(" ") +
                                    QString::fromLatin1(header.InspectionDate) + u(".cod"),
                                header, entries, error))
            << error.toStdString();
    }
}

} // namespace

// The merged list of the analysis is shown, counted and listed as the same acts read whole
// into one list give: row for row and cell for cell, after a click on the station header
// (the merged list keeps the order the acts were read in) and after a row made due today.
TEST_F(Dispatcher, TheAnalysisListShowsAndListsWhatTheActsReadWholeGive)
{
    storeVariedActs(folders.acts);
    const DayNumber today = dayNumber(QDate(2008, 3, 12));
    EntryList whole;
    std::vector<DayNumber> dates;
    ScanActs(folders.acts, whole, dates, today);
    ASSERT_EQ(whole.size(), 23u); // 3 + 2 of the fixture, 3 × 6 varied

    toDispatcher();
    user->chooseMenu("rabot", "Anal_KMO");
    user->chooseMenu("rabot", "Pred_Smotr"); // the list in view
    auto* list = user->control<QTableView>("ListView1");
    ASSERT_TRUE(list->isVisible());
    EntryListModel reference(whole, form->phrases(), [this] {
        return toCp1251(user->control<QLineEdit>("DateEdit1")->text());
    });
    reference.SetRowCount(static_cast<int>(whole.size()));
    const auto expectShownAsWhole = [&](const char* when) {
        ASSERT_EQ(list->model()->rowCount(), static_cast<int>(whole.size())) << when;
        for (int r = 0; r < reference.rowCount(); ++r) {
            list->scrollTo(list->model()->index(r, 0));
            QTest::qWait(0);
            for (int c = 0; c < EntryListModel::ColumnCount; ++c) {
                EXPECT_EQ(list->model()->index(r, c).data().toString(),
                          reference.index(r, c).data().toString())
                    << when << " row " << r << " column " << c;
            }
        }
        const EntryCountsResult counts = MergedCounts(whole, dates, today);
        EXPECT_EQ(label("Label150"),
                  u("Количество неисправностей: ") + QString::number(counts.total))
            << when;
        EXPECT_EQ(label("Label155"), u("С истёкшим сроком: ") + QString::number(counts.overdue))
            << when;
        // Each entry against its own act's date, as `dorvant-cli analyze` counts.
        EXPECT_EQ(label("Label151"), u("Выполненных в срок: ") + QString::number(counts.inTime))
            << when;
        EXPECT_EQ(label("Label152"), u("Выполненных не в срок: ") + QString::number(counts.late))
            << when;
    };
    expectShownAsWhole("after the analysis");

    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(EntryListModel::StationColumn) + 10,
                             header->height() / 2));
    expectShownAsWhole("after a click on the station header");

    // An open entry past its deadline in the third act: due today, no longer overdue.
    const int row = 5 + 6;
    ASSERT_EQ(whole[row].EliminationDate, 0);
    ASSERT_LT(whole[row].Deadline, today);
    list->scrollTo(list->model()->index(row, 0));
    UserActions::doubleClick(list->viewport(),
                             list->visualRect(list->model()->index(row, 2)).center());
    whole[row].Deadline = today;
    reference.Repaint();
    expectShownAsWhole("after a row made due today");
    user->chooseMenu("rabot", "Pred_Smotr");

    // Each list is built from the merged list the analysis reads again, as the whole one.
    ScanActs(folders.acts, whole, dates, today);
    const struct
    {
        const char* item;
        DefectListKind kind;
    } lists[] = {
        {"V_Prosr", DefectListKind::Expired},
        {"V_Pr", DefectListKind::Late},
        {"Srok_Ist", DefectListKind::DueSoon},
    };
    for (const auto& l : lists) {
        dialogs.clear();
        user->chooseMenu("rabot", l.item);
        ASSERT_EQ(dialogs.count(Kind::Url), 1)
            << l.item << dialogs.texts(Kind::Message).join(u("|")).toStdString();
        const docx_text::Parsed doc = shownDocument(dialogs);
        const DefectListTable table = BuildDefectList(whole, l.kind, today);
        ASSERT_GT(table.listed, 0) << l.item;
        ASSERT_EQ(doc.rows.size(), table.rows.size() + 1) << l.item;
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const DefectListRow& expected = table.rows[i];
            const QStringList& cells = doc.rows[i + 1];
            ASSERT_EQ(cells.size(), 5) << l.item << " row " << i;
            if (expected.group) {
                EXPECT_EQ(cells[1], fromCp1251(expected.station)) << l.item << " row " << i;
                continue;
            }
            const DefectEntry& e = whole[static_cast<std::size_t>(expected.entry)];
            const QStringList want = {
                QString::number(expected.number), fromCp1251(DefectText(e, form->phrases())),
                fromCp1251(ListDeadlineText(e)), fromCp1251(ResponsibleLabel(e)),
                expected.days ? QString::number(*expected.days) : QString()};
            EXPECT_EQ(cells, want) << l.item << " row " << i;
        }
        user->activate();
    }
}
