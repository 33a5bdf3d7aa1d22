/*
 * Checks how an act's header and its list of defects become a document, by reading the
 * DocumentModel that WordApp keeps in memory. build() calls WriteActDocument directly, and the
 * tests that use it look at paragraphs, tables and gauge values. Other tests go through
 * CheckActForDocument, ActDocName and ActDocumentBuilder::run, which puts the checks, the tidying
 * of names and the learning callback around the writing. RecordingProgress and RecordingOutput
 * replace the progress display and the program that opens or prints the file. Texts enter an act
 * as Windows-1251 bytes through cp, while the model holds QString.
 */
#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "tests/support/SampleAct.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

using namespace dorvant;

namespace {

// Must equal the date in the sample header: the defects table prints a deadline on the inspection
// day as немедленно and a later one as a date, such as 15.03.2008 for the default of ten days on.
const DayNumber Inspection = dayNumber(QDate(2008, 3, 5));

ActHeader sampleHeader(bool secondMember)
{
    return sampleActHeader(secondMember);
}

DefectEntry entry(const char* station, const char* text, DayNumber deadline = Inspection + 10)
{
    DefectEntry e;
    e.Place = cp("Стр.12");
    e.PhraseCode = 0;
    e.FreeText = cp(text);
    e.Deadline = deadline;
    e.ResponsibleIndex = 1;
    e.Station = cp(station);
    e.SectionNo = "3";
    return e;
}

// Opening and closing go to one list and gauge values to another, so a test can compare the values
// alone; the order between the two lists is not kept.
class RecordingProgress : public DocumentProgress
{
public:
    void open(const QString& caption) override { events << QStringLiteral("open:") + caption; }
    void set(int value) override { values.push_back(value); }
    void close() override { events << QStringLiteral("close"); }
    QStringList events;
    std::vector<int> values;
};

// Succeeds while refusal is empty; otherwise both open and print fail and hand refusal back as the
// error. A test can so make showing fail while saving works.
class RecordingOutput : public DocumentOutput
{
public:
    bool open(const QString& path, QString& error) override
    {
        opened << path;
        error = refusal;
        return refusal.isEmpty();
    }
    bool print(const DocumentModel&, QString& error) override
    {
        ++printed;
        error = refusal;
        return refusal.isEmpty();
    }
    QStringList opened;
    int printed = 0;
    QString refusal;
};

// The texts of one table row, columns left to right.
QStringList rowTexts(const Table& t, int row)
{
    QStringList out;
    // Table::cell counts rows and columns from 1, while Table::rows is a vector counted from 0,
    // hence the row - 1 where a test indexes it.
    for (int c = 1; c <= t.columnCount(); ++c) {
        out << t.cell(row, c)->text;
    }
    return out;
}

// Keeps everything one build used alive together. dir deletes its folder when it is destroyed, so
// the file at savedPath can be looked up only while the Built object exists.
struct Built
{
    WordApp app;
    ActDocumentResult result;
    RecordingProgress progress;
    RecordingOutput output;
    QTemporaryDir dir;
    const DocumentModel& doc() const { return *app.document; }
};

// The object is on the heap because app.output points at a member of the same object: returning
// the pointer leaves that address as it is.
std::unique_ptr<Built> build(const ActHeader& header, const EntryList& entries,
                             bool visible = false)
{
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    auto b = std::make_unique<Built>();
    b->app.output = &b->output;
    b->result = WriteActDocument(b->app, header, entries, phrases,
                                 b->dir.filePath(QStringLiteral("ПД-3 05.03.2008.doc")), visible,
                                 b->progress);
    return b;
}

} // namespace

TEST(ActDocument, TitleIntroductionAndTheOrderOfBlocks)
{
    const auto b = build(sampleHeader(true), {entry("А", "Нет болта")});
    ASSERT_EQ(b->result.outcome, ActDocumentOutcome::Built) << b->result.message.toStdString();
    const auto paras = b->doc().paragraphs();
    ASSERT_GE(paras.size(), 3u);
    EXPECT_EQ(paras[0]->text(), QStringLiteral("АКТ от 05 марта 2008 года."));
    EXPECT_EQ(paras[0]->runs[0].format,
              (TextFormat{QStringLiteral("Times New Roman"), 14, true, false}));
    EXPECT_EQ(paras[0]->alignment, AlignCentre);
    EXPECT_EQ(paras[0]->firstLineIndent, 20);
    EXPECT_EQ(paras[1]->text(),
              QStringLiteral(
                  "Мы, ниже подписавшиеся, составили настоящий акт в том что, нами был проведен "
                  "сплошной комиссионный осмотр пути, земляного полотна, искусственных "
                  "сооружений и других обустройств путевого хозяйства на 3 околотке."));
    EXPECT_EQ(paras[2]->text(), QStringLiteral("В ходе проверки выявлены следующие недостатки:"));
    EXPECT_EQ(paras[2]->runs[0].format.size, 12);
    EXPECT_FALSE(paras[2]->runs[0].format.bold);

    // Title, two paragraphs of introduction, a blank line, the commission, a blank line,
    // the defects, two blank lines, the signatures.
    QString shape;
    // P is a paragraph with text, _ an empty one and T a table. The last _ is an empty paragraph
    // after the signatures.
    for (const Block& block : b->doc().blocks) {
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            shape += p->text().isEmpty() ? QLatin1Char('_') : QLatin1Char('P');
        } else {
            shape += QLatin1Char('T');
        }
    }
    EXPECT_EQ(shape, QStringLiteral("PPP_T_T__T_"));
    EXPECT_EQ(b->doc().margins.left, 60);
    EXPECT_FALSE(b->doc().savedPath.isEmpty());
    EXPECT_TRUE(QFile::exists(b->doc().savedPath));
}

TEST(ActDocument, CommissionDefectsAndSignatureTables)
{
    // Station А comes back after Б and the last deadline is the inspection day, so one list covers
    // both a repeated group and the немедленно text.
    const EntryList entries{entry("А", "Первый"), entry("А", "Второй"), entry("Б", "Третий"),
                            entry("А", "Четвёртый", Inspection)};
    for (bool second : {false, true}) {
        SCOPED_TRACE(second ? "two members" : "one member");
        const auto b = build(sampleHeader(second), entries);
        ASSERT_EQ(b->result.outcome, ActDocumentOutcome::Built);
        ASSERT_EQ(b->doc().tableCount(), 3);
        // One row each for the chairman, the first member and the foreman, and one more for a
        // second member. The foreman comes last, so his row is r in both the commission and the
        // signature table.
        const int r = second ? 4 : 3;

        const Table& commission = *b->doc().table(1);
        ASSERT_EQ(commission.rowCount(), r);
        EXPECT_EQ(commission.columnWidths, (std::vector<double>{145, 70, 270}));
        EXPECT_FALSE(commission.borders);
        EXPECT_EQ(commission.leftPadding, DefaultCellPadding);
        EXPECT_EQ(rowTexts(commission, 1),
                  (QStringList{"Под председательством:", "ПЧ", "Иванов И.И."}));
        EXPECT_EQ(rowTexts(commission, 2), (QStringList{"Члены комиссии:", "ПЧЗ", "Петров П.П."}));
        if (second) {
            EXPECT_EQ(rowTexts(commission, 3), (QStringList{"", "ПЧУ", "Кузнецов К.К."}));
        }
        EXPECT_EQ(rowTexts(commission, r), (QStringList{"", "ПД-3", "Сидоров С.С."}));
        for (const TableRow& row : commission.rows) {
            EXPECT_EQ(row.height, 15);
            EXPECT_FALSE(row.centred);
        }

        // Stations А, А, Б, А: three group rows, 1 + 4 + 3 rows in all.
        const Table& defects = *b->doc().table(2);
        EXPECT_TRUE(defects.borders);
        EXPECT_EQ(defects.leftPadding, 0);
        EXPECT_EQ(defects.rightPadding, 0);
        EXPECT_EQ(defects.columnWidths, (std::vector<double>{28, 270, 70, 75, 70}));
        // A group row has the station in column 2, nothing in column 1 and a single space in
        // column 5, whereas a defect's column 5 is empty. The numbers run on across groups, so Б
        // starts with 3 and not with 1.
        const std::vector<QStringList> expected{
            {"№ п/п", "Выявленные недостатки", "Срок устранения", "Ответствен. за устранение",
             "Отметка об устранении"},
            {"", "А", "", "", " "},
            {"1", "Стр.12 - Первый", "15.03.2008", "ПД-3", ""},
            {"2", "Стр.12 - Второй", "15.03.2008", "ПД-3", ""},
            {"", "Б", "", "", " "},
            {"3", "Стр.12 - Третий", "15.03.2008", "ПД-3", ""},
            {"", "А", "", "", " "},
            {"4", "Стр.12 - Четвёртый", "немедленно", "ПД-3", ""},
        };
        ASSERT_EQ(defects.rowCount(), static_cast<int>(expected.size()));
        for (int row = 1; row <= defects.rowCount(); ++row) {
            EXPECT_EQ(rowTexts(defects, row), expected[static_cast<size_t>(row - 1)])
                << "row " << row;
            EXPECT_TRUE(defects.rows[static_cast<size_t>(row - 1)].centred);
        }
        EXPECT_TRUE(defects.cell(1, 3)->format.bold);
        EXPECT_TRUE(defects.cell(2, 2)->format.bold);
        EXPECT_EQ(defects.cell(2, 2)->alignment, AlignCentre);
        EXPECT_FALSE(defects.cell(3, 2)->format.bold);
        EXPECT_EQ(defects.cell(3, 2)->alignment, AlignLeft);
        EXPECT_EQ(defects.cell(3, 1)->alignment, AlignCentre);

        const Table& signatures = *b->doc().table(3);
        ASSERT_EQ(signatures.rowCount(), r);
        // 150 : 200 : 180, as wide as the defects table.
        ASSERT_EQ(signatures.columnWidths.size(), 3u);
        // The defects table is 513 wide and the proportions add up to 530, so the columns come to
        // about 145.2, 193.6 and 174.2. None is a whole number, hence the comparison with a
        // tolerance.
        EXPECT_DOUBLE_EQ(signatures.columnWidths[0] + signatures.columnWidths[1] +
                             signatures.columnWidths[2],
                         28 + 270 + 70 + 75 + 70);
        EXPECT_DOUBLE_EQ(signatures.columnWidths[1] / signatures.columnWidths[0], 200.0 / 150);
        EXPECT_DOUBLE_EQ(signatures.columnWidths[2] / signatures.columnWidths[0], 180.0 / 150);
        EXPECT_FALSE(signatures.borders);
        EXPECT_EQ(rowTexts(signatures, 1), (QStringList{"ПЧ", "", "Иванов И.И."}));
        EXPECT_EQ(rowTexts(signatures, r), (QStringList{"ПД-3", "", "Сидоров С.С."}));
        EXPECT_EQ(signatures.cell(1, 1)->alignment, AlignRight);
        EXPECT_EQ(signatures.cell(1, 3)->alignment, AlignLeft);
        EXPECT_EQ(signatures.rows[0].height, 50);
    }
}

TEST(ActDocument, StationGroupsFollowTheListOrder)
{
    struct Case
    {
        std::vector<const char*> stations;
        int groups;
        std::vector<QString> column2; // the group rows' station texts in order
    };
    // A group begins where the station differs from the one before it, so a station that comes
    // back begins another: А, А, Б, А gives 3. In the second case Б and the empty station after it
    // give 2.
    const std::vector<Case> cases{
        {{"А", "А", "Б", "А"}, 3, {"А", "Б", "А"}},
        // Leading empty stations equal the empty start: no group row for them.
        {{"", "", "Б", ""}, 2, {"Б", ""}},
        {{"", ""}, 0, {}},
    };
    for (const Case& c : cases) {
        EntryList entries;
        for (const char* s : c.stations) {
            entries.push_back(entry(s, "Дефект"));
        }
        EXPECT_EQ(StationGroupCount(entries), c.groups);
        const auto b = build(sampleHeader(false), entries);
        const Table& defects = *b->doc().table(2);
        // StationGroupCount and the writer must agree. The rows are the heading, the entries and
        // the groups: 1 + 4 + 2 = 7 in the second case.
        ASSERT_EQ(defects.rowCount(), 1 + static_cast<int>(entries.size()) + c.groups);
        std::vector<QString> groupStations;
        QStringList numbers;
        for (int row = 2; row <= defects.rowCount(); ++row) {
            // An empty number is what marks a group row; the station cannot, since a group's
            // station may be empty too.
            if (defects.cell(row, 1)->text.isEmpty()) {
                groupStations.push_back(defects.cell(row, 2)->text);
            } else {
                numbers << defects.cell(row, 1)->text;
            }
        }
        EXPECT_EQ(groupStations, c.column2);
        EXPECT_EQ(numbers.size(), static_cast<qsizetype>(entries.size()));
        EXPECT_EQ(numbers.first(), QStringLiteral("1"));
        EXPECT_EQ(numbers.last(), QString::number(entries.size()));
    }
}

TEST(ActDocument, ProgressStepsAndTheEndOfTheDisplay)
{
    // One hundred entries in one station: the step is 100 / 103 = 0 until the signatures.
    EntryList entries(100, entry("А", "Дефект"));
    const auto b = build(sampleHeader(false), entries);
    EXPECT_EQ(b->progress.events, (QStringList{"open:Процесс формирования", "close"}));
    ASSERT_FALSE(b->progress.values.empty());
    EXPECT_EQ(b->progress.values.back(), 100);
    // With a step of 0, the first 100 must be the closing one, so everything before it is 0 and
    // 100 occurs once.
    const auto firstHundred = std::find(b->progress.values.begin(), b->progress.values.end(), 100);
    EXPECT_TRUE(
        std::all_of(b->progress.values.begin(), firstHundred, [](int v) { return v == 0; }));
    EXPECT_EQ(std::count(b->progress.values.begin(), b->progress.values.end(), 100), 1);
    // Group row plus entries: every row written moved the gauge once.
    EXPECT_EQ(b->progress.values.size(), 1u + 5u + 101u + 1u);

    // Two entries in one station: S = 100 / 5 = 20, the body goes on from 5 S.
    const auto small = build(sampleHeader(false), {entry("А", "1"), entry("А", "2")});
    // An opening 0, five steps of 20 up to 100, then one value for each body row starting at 5 ×
    // 20: the group row at 100, the entries at 120 and 140. The closing 100 follows, so higher
    // values before it are expected.
    EXPECT_EQ(small->progress.values,
              (std::vector<int>{0, 20, 40, 60, 80, 100, 100, 120, 140, 100}));
}

TEST(ActDocument, ChecksBeforeAnythingIsBuilt)
{
    struct Case
    {
        const char* name;
        std::function<void(ActHeader&, EntryList&, DocumentState&)> change;
        const char* message; // nullptr: silent refusal; "" : allowed
        QString focus;
    };
    // Each case changes a complete act with two members. Names are compared as typed, so a
    // difference in the case of one letter is enough to avoid a repeat. A silent refusal has
    // neither message nor focus.
    const std::vector<Case> cases{
        {"complete act", [](ActHeader&, EntryList&, DocumentState&) {}, "", {}},
        {"list collected by an analysis",
         [](ActHeader&, EntryList&, DocumentState& s) { s.CurrentFilePath = AnalysisSentinel; },
         nullptr,
         {}},
        {"empty list", [](ActHeader&, EntryList& e, DocumentState&) { e.clear(); }, nullptr, {}},
        {"no chairman", [](ActHeader& h, EntryList&, DocumentState&) { h.ChairmanName.clear(); },
         "Не все проверяющие указаны.", ActFocus::Chairman},
        {"no first member", [](ActHeader& h, EntryList&, DocumentState&) { h.Member1Name.clear(); },
         "Не все проверяющие указаны.", ActFocus::Chairman},
        {"chairman is the first member",
         [](ActHeader& h, EntryList&, DocumentState&) { h.Member1Name = h.ChairmanName; },
         "Повтор проверяющих.", ActFocus::Chairman},
        {"second member is the chairman",
         [](ActHeader& h, EntryList&, DocumentState&) { h.Member2Name = h.ChairmanName; },
         "Повтор проверяющих.", ActFocus::Chairman},
        {"members equal",
         [](ActHeader& h, EntryList&, DocumentState&) { h.Member2Name = h.Member1Name; },
         "Повтор проверяющих.", ActFocus::Chairman},
        {"same name typed in another case is no repeat",
         [](ActHeader& h, EntryList&, DocumentState&) { h.ChairmanName = cp("петров П.П."); },
         "",
         {}},
        {"no foreman", [](ActHeader& h, EntryList&, DocumentState&) { h.ForemanName.clear(); },
         "Не указано полностью место проверки.", ActFocus::Station},
        {"no section", [](ActHeader& h, EntryList&, DocumentState&) { h.SectionNo.clear(); },
         "Не указано полностью место проверки.", ActFocus::Station},
        {"no station", [](ActHeader& h, EntryList&, DocumentState&) { h.Station.clear(); },
         "Не указано полностью место проверки.", ActFocus::Station},
        {"date with the mask's blanks",
         [](ActHeader& h, EntryList&, DocumentState&) { h.InspectionDate = "05.03.    "; },
         "Дата проверки указана не полностью.", ActFocus::Date},
        {"impossible date",
         [](ActHeader& h, EntryList&, DocumentState&) { h.InspectionDate = "31.02.2008"; },
         "«31.02.2008» — неправильная дата.", ActFocus::Date},
        {"posts are not checked",
         [](ActHeader& h, EntryList&, DocumentState&) {
             h.ChairmanPost.clear();
             h.Member1Post.clear();
         },
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActHeader header = sampleHeader(true);
        EntryList entries{entry("А", "Дефект")};
        DocumentState state;
        c.change(header, entries, state);
        const ActDocumentCheck check = CheckActForDocument(header, entries, state);
        // A null message stands for a silent refusal and an empty one for an allowed act, so the
        // pointer is tested before it is read.
        EXPECT_EQ(check.allowed, c.message && !*c.message);
        EXPECT_EQ(check.message, c.message ? QString::fromUtf8(c.message) : QString());
        EXPECT_EQ(check.focus, c.focus);

        // A refused command changes nothing and builds nothing.
        if (!check.allowed) {
            WordApp app;
            NoProgress progress;
            ActDocumentBuilder builder(app, PhraseTable::fromCaptionData(), progress);
            bool learned = false;
            builder.learnCommission = [&](const ActHeader&) { learned = true; };
            // A run that goes through sets SortColumn to 1, so finding 3 again shows that the
            // refused one left it alone.
            state.SortColumn = 3;
            const ActHeader before = header;
            const ActDocumentResult r = builder.run(header, entries, state, true);
            EXPECT_EQ(r.outcome,
                      c.message ? ActDocumentOutcome::Invalid : ActDocumentOutcome::Refused);
            // run() tidies the names in the header it is given, so a refusal has to come before
            // that.
            EXPECT_EQ(header, before);
            EXPECT_FALSE(learned);
            EXPECT_EQ(state.SortColumn, 3);
            EXPECT_FALSE(state.ActHandled);
            EXPECT_FALSE(app.started);
        }
    }
}

TEST(ActDocument, DocumentNames)
{
    ActHeader h = sampleHeader(false);
    h.InspectionDate = "12.03.2008";
    const QString folder = QStringLiteral("/дом/Тивранда");
    // The base name runs from the first ПД- in the current path to four characters before its end,
    // which drops .cod, and .doc is added. With no path it is made from the section and the
    // inspection date; a path without ПД- leaves only that prefix. A slash in the remainder
    // becomes an underscore, so the result is one file name in the acts folder.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("/дом/Тивранда/ПД-3 12.03.2008.cod"),
         QStringLiteral("ПД-3 12.03.2008.doc")},
        {QString(), QStringLiteral("ПД-3 12.03.2008.doc")},
        {QStringLiteral("/дом/Тивранда/акт.cod"), QStringLiteral("ПД-.doc")},
        // Fewer than four characters after "ПД-": nothing is dropped.
        {QStringLiteral("/дом/ПД-abc"), QStringLiteral("ПД-abc.doc")},
        // The first "ПД-" counts, even in a folder; the rest cannot leave the acts folder.
        {QStringLiteral("/дом/ПД-архив/ПД-5 01.02.2008.cod"),
         QStringLiteral("ПД-архив_ПД-5 01.02.2008.doc")},
    };
    for (const auto& [current, name] : cases) {
        EXPECT_EQ(ActDocName(folder, current, h), folder + QLatin1Char('/') + name)
            << current.toStdString();
    }

    // A section too long for a file name: cut to fit, the extension kept.
    h.SectionNo = QByteArray(300, '7');
    // The limit is counted in UTF-8 bytes, not characters. ПД- takes 5 and .doc takes 4, which
    // leaves room for 246 of the 300 sevens; the date is cut off altogether.
    const QString longName = QFileInfo(ActDocName(folder, QString(), h)).fileName();
    EXPECT_EQ(longName.toUtf8().size(), 255);
    EXPECT_TRUE(longName.startsWith(QStringLiteral("ПД-777")));
    EXPECT_TRUE(longName.endsWith(QStringLiteral("7.doc")));
}

TEST(ActDocument, TheCommandNormalisesLearnsSavesAndShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // Both ways save the same file. Shown, its path goes to the output's open; printed, nothing is
    // opened and the information beep sounds once.
    for (bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "В Word" : "На принтер");
        ActHeader header = sampleHeader(true);
        // The repeat check sees this name as typed, before run() capitalises it. Checked
        // afterwards, it would equal the first member's name and the act would be refused.
        header.ChairmanName = cp("петров П.П.");
        // The leading spaces here and the leading dot below are dropped before the first letter is
        // made a capital.
        header.Station = cp("  родники");
        header.Member2Name = cp(".кузнецов");
        EntryList entries{entry("А", "Дефект")};
        DocumentState state;
        state.SortColumn = 4;
        WordApp app;
        RecordingOutput output;
        app.output = &output;
        RecordingProgress progress;
        ActDocumentBuilder builder(app, phrases, progress);
        builder.actsFolder = dir.path();
        ActHeader learnedFrom;
        builder.learnCommission = [&](const ActHeader& h) { learnedFrom = h; };
        int beeps = 0;
        builder.informationBeep = [&] { ++beeps; };

        const ActDocumentResult r = builder.run(header, entries, state, visible);
        ASSERT_EQ(r.outcome, ActDocumentOutcome::Built) << r.message.toStdString();
        EXPECT_EQ(fromCp1251(header.ChairmanName), QStringLiteral("Петров П.П."));
        EXPECT_EQ(fromCp1251(header.Station), QStringLiteral("Родники"));
        EXPECT_EQ(fromCp1251(header.Member2Name), QStringLiteral("Кузнецов"));
        // The callback must be given the tidied names and not the typed ones, so what it received
        // equals the header after the run.
        EXPECT_EQ(learnedFrom, header);
        EXPECT_EQ(state.SortColumn, 1);
        EXPECT_TRUE(state.ActHandled);
        const QString path = dir.filePath(QStringLiteral("ПД-3 05.03.2008.doc"));
        EXPECT_EQ(r.documentPath, path);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(output.opened, visible ? QStringList{path} : QStringList{});
        EXPECT_EQ(beeps, visible ? 0 : 1);
        EXPECT_EQ(app.visible, visible);
    }
}

TEST(ActDocument, ADocumentThatCannotBeWrittenOrShownIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // A plain file used as the acts folder makes saving fail whatever rights the user has; a
    // folder without write permission would not stop root.
    QFile blocker(dir.filePath(QStringLiteral("не папка")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case
    {
        const char* name;
        QString folder;
        QString refusal;
        ActDocumentOutcome outcome;
    };
    // The two failures lie on either side of the saved file: in the first nothing is on the disk,
    // in the second the document is there but cannot be opened.
    const std::vector<Case> cases{
        {"folder cannot be written", blocker.fileName(), QString(), ActDocumentOutcome::SaveFailed},
        {"no application opens it", dir.path(), QStringLiteral("Нет программы."),
         ActDocumentOutcome::ShowFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActHeader header = sampleHeader(true);
        EntryList entries{entry("А", "Дефект")};
        DocumentState state;
        WordApp app;
        RecordingOutput output;
        output.refusal = c.refusal;
        app.output = &output;
        RecordingProgress progress;
        ActDocumentBuilder builder(app, phrases, progress);
        builder.actsFolder = c.folder;
        const ActDocumentResult r = builder.run(header, entries, state, true);
        EXPECT_EQ(r.outcome, c.outcome);
        const QString path = c.folder + QStringLiteral("/ПД-3 05.03.2008.doc");
        EXPECT_EQ(r.documentPath, path);
        // The message says what failed and names the document's file.
        EXPECT_TRUE(r.message.contains(path)) << r.message.toStdString();
        // documentWritten() must match the disk: false for SaveFailed, true for ShowFailed.
        EXPECT_EQ(r.documentWritten(), QFile::exists(path));
        // Closing the window must still ask about an act whose document was not written.
        EXPECT_EQ(state.ActHandled, r.documentWritten());
        // The progress display has to be closed on the failure paths as well.
        EXPECT_EQ(progress.events.last(), QStringLiteral("close"));
        // contains is true for an empty string, so the first case has nothing to check here.
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(r.message.contains(c.refusal));
        }
    }
}
