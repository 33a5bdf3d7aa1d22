// "Реестр в Excel" of the editor started under the users' Russian locale writes the book it
// writes under C.UTF-8, one that strict readers accept.
#include "common/text/Cp1251.h"
#include "editor/shell/EditorApplication.h"
#include "editor/storage/ActFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserActions.h"
#include "tests/support/ZipParts.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <QUrl>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

class RussianLocaleWindow : public ::testing::Test, protected EditorSession
{
protected:
    void SetUp() override
    {
        // The locale must exist and really print a decimal comma, or the test proves nothing.
        char printed[16] = "";
        if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) {
            std::snprintf(printed, sizeof printed, "%.1f", 0.7);
        }
        std::setlocale(LC_NUMERIC, "C");
        if (QByteArray(printed) != "0,7") {
            GTEST_SKIP() << "the locale ru_RU.UTF-8 is not generated or prints no decimal comma "
                            "(scripts/test generates it as root)";
        }
        QDir().mkpath(folders.acts);
        ActHeader header;
        header.InspectionDate = "01.03.2008";
        header.SectionNo = "3";
        header.Station = cp("Луга");
        EntryList entries(2);
        for (DefectEntry& entry : entries) {
            entry.Place = cp("Стр.1");
            entry.PhraseCode = 5;
            entry.Station = header.Station;
            entry.SectionNo = "3";
            entry.Deadline = dayNumber(QDate(2008, 3, 8));
        }
        QString error;
        ASSERT_TRUE(SaveActFile(folders.acts + u("/ПД-3 01.03.2008.cod"), header, entries, error))
            << error.toStdString();
        start();
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(m_locale);
    }

    // The book "Реестр в Excel" wrote, or nothing.
    QString writeRegister()
    {
        dialogs.clear();
        user->chooseMenu("rabot", "Reestr");
        const QStringList opened = dialogs.texts(Kind::Url);
        EXPECT_EQ(opened.size(), 1) << dialogs.texts(Kind::Message).join(u("|")).toStdString();
        user->activate();
        return opened.isEmpty() ? QString() : QUrl(opened.front()).toLocalFile();
    }

private:
    QLocale m_locale;
};

TEST_F(RussianLocaleWindow, TheRegisterIsTheSameAsUnderThePlainLocale)
{
    const QString book = writeRegister();
    ASSERT_FALSE(book.isEmpty());
    const QMap<QString, QByteArray> plain = zip_parts::parts(book);
    ASSERT_FALSE(plain.isEmpty());
    ASSERT_TRUE(QFile::remove(book));

    // What the editor's start does under LANG=ru_RU.UTF-8: the application object takes the
    // environment's locale, then the editor sets itself up.
    ASSERT_TRUE(std::setlocale(LC_ALL, "ru_RU.UTF-8"));
    QTranslator qtTexts;
    SetUpEditorApplication(qtTexts);
    ASSERT_EQ(writeRegister(), book);
    const QMap<QString, QByteArray> russian = zip_parts::parts(book);

    ASSERT_EQ(russian.keys(), plain.keys());
    static const QRegularExpression moment(
        QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"));
    for (auto it = plain.begin(); it != plain.end(); ++it) {
        EXPECT_TRUE(QString::fromUtf8(russian.value(it.key())).replace(moment, u("(time)")) ==
                    QString::fromUtf8(it.value()).replace(moment, u("(time)")))
            << it.key().toStdString() << " differs";
    }
    const zip_parts::NumberCheck numbers = zip_parts::spreadsheetNumbers(russian);
    EXPECT_EQ(numbers.bad.join(u(", ")).toStdString(), "");
    EXPECT_GE(numbers.checked, 6 + 3 * 19);
}

} // namespace
