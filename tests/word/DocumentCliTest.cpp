// dorvant-cli document, run as a user would.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DocxText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

using docx_text::documentXml;

// A complete act that the command accepts as it stands, and each refusal case below spoils one
// part of it. Member2Name stays unset, so the first test also shows that one member besides the
// chairman is enough.
ActContent sampleAct()
{
    ActContent act;
    act.header.InspectionDate = "05.03.2008";
    act.header.SectionNo = "3";
    act.header.Station = cp("луговая");
    act.header.ForemanName = cp("Иванов И.И.");
    act.header.ChairmanName = cp("Петров П.П.");
    act.header.ChairmanPost = cp("ПЧ");
    act.header.Member1Name = cp("Сидоров С.С.");
    act.header.Member1Post = cp("ПЧЗ");
    DefectEntry e;
    e.Place = cp("Стр.12");
    e.FreeText = cp("Нет болта");
    // With the deadline on InspectionDate itself, the first test expects the word "немедленно" in
    // the document.
    e.Deadline = 39512; // the inspection day
    e.ResponsibleIndex = 1;
    e.Station = cp("Луговая");
    e.SectionNo = "3";
    act.entries = {e, e};
    return act;
}

} // namespace

TEST(DocumentCli, WritesTheDocumentAndItsPdfOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ActContent act = sampleAct();
    const QString actPath = dir.filePath(QStringLiteral("ПД-3 05.03.2008.cod"));
    QString error;
    ASSERT_TRUE(SaveActFile(actPath, act.header, act.entries, error)) << error.toStdString();
    QFile actFile(actPath);
    ASSERT_TRUE(actFile.open(QIODevice::ReadOnly));
    const QByteArray actBytes = actFile.readAll();
    // Closed because the same QFile is opened again after the run, and open() fails on a file that
    // is still open.
    actFile.close();

    const QString doc = dir.filePath(QStringLiteral("out.doc"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    // --today fixes the current date at five days after the inspection, so the result does not
    // depend on the day the test runs.
    const CliRun run = cli({QStringLiteral("document"), actPath, QStringLiteral("-o"), doc,
                            QStringLiteral("--pdf"), pdf, QStringLiteral("--today"),
                            QStringLiteral("10.03.2008")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString xml = QString::fromUtf8(documentXml(doc));
    // 05.03.2008 must come out with the month in words and the leading zero of the day kept.
    EXPECT_TRUE(xml.contains(QStringLiteral("АКТ от 05 марта 2008 года.")));
    EXPECT_TRUE(xml.contains(QStringLiteral("немедленно")));
    EXPECT_TRUE(xml.contains(QStringLiteral(">Луговая<"))); // the station capitalised
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
    // Only the asked files: the act stays byte for byte, nothing else appears.
    ASSERT_TRUE(actFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(actFile.readAll(), actBytes);
    // The .cod act, out.doc and out.pdf make three; a leftover temporary file would make it four.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(DocumentCli, RefusalsGoToStderrWithExitCode1)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char* name;
        std::function<void(ActContent&)> change;
        // Part of the expected stderr text, matched with contains().
        QString message;
    };
    // Each of these acts can still be saved, even the one with no entries, so the refusal comes
    // from the document command and not from SaveActFile.
    const std::vector<Case> cases{
        {"no member", [](ActContent& a) { a.header.Member1Name.clear(); },
         QStringLiteral("Не все проверяющие указаны.")},
        {"repeat", [](ActContent& a) { a.header.Member2Name = a.header.ChairmanName; },
         QStringLiteral("Повтор проверяющих.")},
        {"no station", [](ActContent& a) { a.header.Station.clear(); },
         QStringLiteral("Не указано полностью место проверки.")},
        {"no entries", [](ActContent& a) { a.entries.clear(); },
         QStringLiteral("нет неисправностей")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one change does not carry over into the next.
        ActContent act = sampleAct();
        c.change(act);
        // The cases share this name, and the act of the last one stays behind for the check after
        // the loop.
        const QString actPath = dir.filePath(QStringLiteral("акт.cod"));
        QString error;
        ASSERT_TRUE(SaveActFile(actPath, act.header, act.entries, error));
        const QString doc = dir.filePath(QStringLiteral("out.doc"));
        const CliRun run = cli({QStringLiteral("document"), actPath, QStringLiteral("-o"), doc});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(doc));
    }
    // No -o this time. The act left by the loop has no entries either, yet the message must name
    // the option.
    const CliRun missing =
        cli({QStringLiteral("document"), dir.filePath(QStringLiteral("акт.cod"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("-o")));
}
