// The editor's start arguments: which act it opens and what it tells about the rest.
#include "editor/storage/StartArguments.h"

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// One row of the table below. An empty act means that nothing is opened, which can go together
// with a problem text.
struct StartCase
{
    const char* name;
    QStringList arguments; // after the program's own name
    QString act;
    QStringList told; // pieces of the problem text; empty: no problem
};

} // namespace

TEST(StartArguments, OneActIsOpenedAndTheRestIsNamed)
{
    // Relative names are resolved against this folder, which is passed in, so the result does not
    // depend on where the test runs. "../Тивранда/./a.cod" climbs out of Документы and becomes
    // /home/u/Тивранда/a.cod. The paths are only worked out as text, and none of the files has to
    // exist.
    const QString here = QStringLiteral("/home/u/Документы");
    const StartCase cases[] = {
        {"nothing given", {}, {}, {}},
        {"a name in the working folder",
         {QStringLiteral("ПД-3 05.03.2008.cod")},
         QStringLiteral("/home/u/Документы/ПД-3 05.03.2008.cod"),
         {}},
        {"a relative path is cleaned",
         {QStringLiteral("../Тивранда/./a.cod")},
         QStringLiteral("/home/u/Тивранда/a.cod"),
         {}},
        {"an absolute path",
         {QStringLiteral("/srv/акты/a.cod")},
         QStringLiteral("/srv/акты/a.cod"),
         {}},
        {"a file manager's address",
         {QStringLiteral("file:///srv/%D0%B0%D0%BA%D1%82%D1%8B/a%20b.cod")},
         QStringLiteral("/srv/акты/a b.cod"),
         {}},
        {"an address of this host",
         {QStringLiteral("file://localhost/srv/a.cod")},
         QStringLiteral("/srv/a.cod"),
         {}},
        {"a name after -- that looks like an option",
         {QStringLiteral("--"), QStringLiteral("-5.cod")},
         QStringLiteral("/home/u/Документы/-5.cod"),
         {}},
        {"an unknown option is named, the act still opens",
         {QStringLiteral("--print"), QStringLiteral("a.cod")},
         QStringLiteral("/home/u/Документы/a.cod"),
         {QStringLiteral("Неизвестные параметры запуска: «--print»")}},
        {"an address of another machine",
         {QStringLiteral("file://server/share/a.cod")},
         {},
         {QStringLiteral("только файл на этом компьютере"),
          QStringLiteral("file://server/share/a.cod")}},
        {"a second act is not opened",
         {QStringLiteral("a.cod"), QStringLiteral("b.cod"), QStringLiteral("c.cod")},
         QStringLiteral("/home/u/Документы/a.cod"),
         {QStringLiteral("открыт «/home/u/Документы/a.cod», не открыты «b.cod», «c.cod»")}},
    };
    for (const StartCase& c : cases) {
        // The program's own name comes first, as in a real argument list, and must be skipped:
        // otherwise it would be taken for the act.
        const EditorStart start =
            ReadEditorArguments(QStringList{QStringLiteral("Dorvant 1.2")} + c.arguments, here);
        EXPECT_EQ(start.actPath, c.act) << c.name;
        // Checked in both directions, so an unexpected problem fails as well as a missing one. The
        // loop below does nothing for rows with an empty told, which leaves this as their only
        // check of the problem text.
        EXPECT_EQ(start.problem.isEmpty(), c.told.isEmpty())
            << c.name << ": " << start.problem.toStdString();
        // Only pieces are compared, which leaves the wording around them free to change.
        for (const QString& piece : c.told) {
            EXPECT_TRUE(start.problem.contains(piece))
                << c.name << ": " << start.problem.toStdString();
        }
    }
}
