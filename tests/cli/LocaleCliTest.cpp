// dorvant-cli under the users' Russian locale writes the same files and answers as under
// C.UTF-8: no decimal comma reaches a file, whatever a library does by default.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/SampleAct.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/ZipParts.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace dorvant;

namespace {

const char* const kRussian = "ru_RU.UTF-8";
const char* const kPlain = "C.UTF-8";
const QString kToday = QStringLiteral("12.03.2008");

// Why the Russian locale cannot show the fault here, or nothing: it must be generated and
// must really print a decimal comma, or equal outputs would prove nothing.
QString russianLocaleProblem()
{
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, kRussian)) {
        return QStringLiteral("the locale ru_RU.UTF-8 is not generated (scripts/test generates "
                              "it as root: ru_RU.UTF-8 in /etc/locale.gen, then locale-gen)");
    }
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.1f", 0.7);
    std::setlocale(LC_NUMERIC, before.constData());
    if (QByteArray(printed) != "0,7") {
        return QStringLiteral("ru_RU.UTF-8 prints 0.7 as \"%1\", not with a decimal comma")
            .arg(QString::fromLatin1(printed));
    }
    return {};
}

struct Ran
{
    int exitCode = -1; // -1: it did not end normally
    QByteArray out;
    QByteArray err;
};

// The program as a user of that locale starts it: LANG only, nothing else of the caller's.
Ran run(const char* locale, const QString& folder, const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name == QLatin1String("LANGUAGE")) {
            env.remove(name);
        }
    }
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    // Qt's PDF writer lists its fonts in hash order, which differs from run to run otherwise.
    env.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(DORVANT_CLI), args);
    Ran ran;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
        ran.exitCode = process.exitCode();
    }
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

DefectEntry defect(const char* place, int code, const QDate& deadline, const QDate& eliminated,
                   const char* person = "")
{
    DefectEntry e;
    e.Station = cp("Родники");
    e.SectionNo = "3";
    e.Place = cp(place);
    e.PhraseCode = static_cast<quint8>(code);
    if (code == 0) {
        e.FreeText = cp("Мусор на пути");
    }
    e.Deadline = deadline.isValid() ? dayNumber(deadline) : 0;
    e.EliminationDate = eliminated.isValid() ? dayNumber(eliminated) : 0;
    e.ResponsibleIndex = 1;
    e.ResponsibleText = cp(person);
    return e;
}

// What differs between two runs whatever the locale: the moment a part or page was made.
QByteArray withoutTimes(QByteArray bytes)
{
    static const QRegularExpression moments[] = {
        QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")),
        QRegularExpression(QStringLiteral("\\(D:[0-9+\\-Z']+\\)")),
        QRegularExpression(QStringLiteral("/ID \\[[^\\]]*\\]")),
    };
    QString text = QString::fromLatin1(bytes);
    for (const QRegularExpression& moment : moments) {
        text.replace(moment, QStringLiteral("(time)"));
    }
    return text.toLatin1();
}

// The differences of two outputs of one name, or nothing when they are equal: packages part
// by part, PDFs without their time stamps, everything else byte for byte.
QStringList differences(const QString& name, const QString& plain, const QString& russian)
{
    if (!QFile::exists(plain) || !QFile::exists(russian)) {
        return {name + QStringLiteral(": not written")};
    }
    if (name.endsWith(QLatin1String(".xlsx")) || name.endsWith(QLatin1String(".doc"))) {
        const QMap<QString, QByteArray> a = zip_parts::parts(plain);
        const QMap<QString, QByteArray> b = zip_parts::parts(russian);
        if (a.isEmpty() || a.keys() != b.keys()) {
            return {name + QStringLiteral(": other parts")};
        }
        QStringList found;
        for (auto it = a.begin(); it != a.end(); ++it) {
            if (withoutTimes(it.value()) != withoutTimes(b.value(it.key()))) {
                found << name + QLatin1Char('/') + it.key();
            }
        }
        return found;
    }
    const QByteArray a = readAll(plain);
    const QByteArray b = readAll(russian);
    const bool same =
        name.endsWith(QLatin1String(".pdf")) ? withoutTimes(a) == withoutTimes(b) : a == b;
    return same && !a.isEmpty() ? QStringList() : QStringList{name};
}

class LocaleCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString problem = russianLocaleProblem(); !problem.isEmpty()) {
            GTEST_SKIP() << problem.toStdString();
        }
        acts = dir.filePath(QStringLiteral("acts"));
        act = acts + u("/ПД-3 05.03.2008.cod");
        ASSERT_TRUE(QDir().mkpath(acts + u("/Отработанные")));
        const QDate week(2008, 3, 12);
        QString error;
        ASSERT_TRUE(SaveActFile(act, sampleActHeader(true),
                                {defect("Стр.1", 0, week, QDate(2008, 3, 14), "Петров"),
                                 defect("Стр.3", 5, QDate(2008, 3, 6), {}),
                                 defect("Стр.5", 0, QDate(2008, 3, 14), {}),
                                 defect("Стр.7", 12, {}, QDate(2008, 3, 6))},
                                error))
            << error.toStdString();
        ActHeader old = sampleActHeader(false);
        old.InspectionDate = "01.02.2008";
        ASSERT_TRUE(SaveActFile(acts + u("/Отработанные/ПД-3 01.02.2008.cod"), old,
                                {defect("Стр.1", 0, QDate(2008, 2, 8), QDate(2008, 2, 8))}, error))
            << error.toStdString();
        // A photo, so the act document has pictures and their captions.
        const QString picture = dir.filePath(QStringLiteral("снимок.jpg"));
        ASSERT_TRUE(WritePicture(picture, EncodedPicture(640, 480, "jpeg")));
        const Ran attached = run(kPlain, dir.path(), {u("attach"), act, u("1"), picture});
        ASSERT_EQ(attached.exitCode, 0) << attached.err.toStdString();
    }

    QTemporaryDir dir;
    QString acts;
    QString act;
};

// Every kind of file and answer the program writes, under both locales: the register, the
// documents and their PDFs, the dashboard's numbers and picture, the JSON answers, the
// settings file and the database's answers.
TEST_F(LocaleCli, EveryFileAndAnswerIsTheSameUnderTheRussianLocale)
{
    const struct
    {
        const char* what;
        QStringList args; // {acts} and {act} stand for the folder and the act
        QStringList files;
    } steps[] = {
        {"register",
         {u("register"), u("{acts}"), u("-o"), u("register.xlsx"), u("--today"), kToday},
         {u("register.xlsx")}},
        {"act document",
         {u("document"), u("{act}"), u("-o"), u("act.doc"), u("--pdf"), u("act.pdf"), u("--today"),
          kToday},
         {u("act.doc"), u("act.pdf")}},
        {"list document",
         {u("overdue"), u("{acts}"), u("-o"), u("overdue.doc"), u("--pdf"), u("overdue.pdf"),
          u("--today"), kToday},
         {u("overdue.doc"), u("overdue.pdf")}},
        {"analysis report",
         {u("report"), u("{acts}"), u("-o"), u("report.doc"), u("--today"), kToday},
         {u("report.doc")}},
        {"repeats document",
         {u("repeats"), u("{acts}"), u("-o"), u("repeats.doc"), u("--today"), kToday},
         {u("repeats.doc")}},
        {"dashboard JSON", {u("stats"), u("{acts}"), u("--json"), u("--today"), kToday}, {}},
        {"dashboard picture",
         {u("stats"), u("{acts}"), u("--png"), u("stats.png"), u("--today"), kToday},
         {u("stats.png")}},
        {"analyze", {u("analyze"), u("{acts}"), u("--today"), kToday}, {}},
        {"overdue", {u("overdue"), u("{acts}"), u("--today"), kToday}, {}},
        {"late", {u("late"), u("{acts}"), u("--today"), kToday}, {}},
        {"due", {u("due"), u("{acts}"), u("--today"), kToday}, {}},
        {"repeats", {u("repeats"), u("{acts}"), u("--today"), kToday}, {}},
        {"show", {u("show"), u("{act}"), u("--json")}, {}},
        {"convert", {u("convert"), u("{act}"), u("act.json")}, {u("act.json")}},
        {"photos", {u("photos"), u("{act}"), u("--json")}, {}},
        {"settings", {u("settings"), u("initial"), u("-o"), u("Nastr.ini")}, {u("Nastr.ini")}},
        {"database",
         {u("sync"), u("--db"), u("acts.sqlite"), u("{acts}"), u("--unit"), u("ПЧ")},
         {}},
        {"database answer",
         {u("query"), u("--db"), u("acts.sqlite"), u("analyze"), u("--today"), kToday},
         {}},
    };
    const QString plainFolder = dir.filePath(QStringLiteral("c"));
    const QString russianFolder = dir.filePath(QStringLiteral("ru"));
    ASSERT_TRUE(QDir().mkpath(plainFolder) && QDir().mkpath(russianFolder));
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        QStringList args = step.args;
        args.replaceInStrings(u("{acts}"), acts).replaceInStrings(u("{act}"), act);
        const Ran plain = run(kPlain, plainFolder, args);
        const Ran russian = run(kRussian, russianFolder, args);
        ASSERT_EQ(plain.exitCode, 0) << plain.err.toStdString();
        EXPECT_EQ(russian.exitCode, 0) << russian.err.toStdString();
        EXPECT_EQ(russian.out.toStdString(), plain.out.toStdString());
        EXPECT_EQ(russian.err.toStdString(), plain.err.toStdString());
        for (const QString& file : step.files) {
            EXPECT_EQ(differences(file, plainFolder + QLatin1Char('/') + file,
                                  russianFolder + QLatin1Char('/') + file)
                          .join(u(", "))
                          .toStdString(),
                      "");
        }
    }
}

// The register written under the Russian locale, read as strict readers read it: every
// number of its parts in the C form, and openpyxl (Debian's python3-openpyxl) opens it.
TEST_F(LocaleCli, TheRegisterReadsStrictlyUnderTheRussianLocale)
{
    const Ran written = run(kRussian, dir.path(),
                            {u("register"), acts, u("-o"), u("реестр.xlsx"), u("--today"), kToday});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    const QString book = dir.filePath(u("реестр.xlsx"));
    const zip_parts::NumberCheck numbers = zip_parts::spreadsheetNumbers(zip_parts::parts(book));
    EXPECT_EQ(numbers.bad.join(u(", ")).toStdString(), "");
    // Margins and the widths of 14 + 5 columns at least, so the check saw the numbers.
    EXPECT_GE(numbers.checked, 6 + 3 * 19);

    const QString python = QStringLiteral("/usr/bin/python3");
    QProcess probe;
    probe.start(python, {u("-c"), u("import openpyxl")});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        GTEST_SKIP() << "Debian's python3-openpyxl is not installed (scripts/deps.sh installs it)";
    }
    QProcess reader;
    reader.start(python, {u("-c"),
                          u("import sys, openpyxl\n"
                            "book = openpyxl.load_workbook(sys.argv[1])\n"
                            "sheet = book['Реестр']\n"
                            "print(sheet.page_margins.left, sheet.max_row, "
                            "sheet.column_dimensions['H'].width > 10, book['Итоги'].max_row)\n"),
                          book});
    ASSERT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // The heading and 4 + 1 entries; the heading and one person.
    EXPECT_EQ(reader.readAllStandardOutput().trimmed().toStdString(), "0.7 6 True 2");
}

} // namespace
