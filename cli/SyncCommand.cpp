// sync: acts folders into the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderArgument.h"
#include "editor/database/ActSync.h"
#include "editor/word/PhotoPictures.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant::cli {

namespace {

const QString kSyncUsage = QStringLiteral(
    "Использование: dorvant-cli sync --db БАЗА ПАПКА... [--unit ИМЯ]\n\n"
    "Загружает акты папок (с вложенными папками, «Отработанные» тоже) в базу актов:\n"
    "одна папка — одно подразделение. Загружаются только новые и изменённые акты, акты,\n"
    "которых больше нет в папке, удаляются из базы; каждый акт пишется целиком или никак.\n"
    "Вместе с актом — его папка снимков: список снимков и каждый снимок, подготовленный\n"
    "как для документа акта, с миниатюрой (одинаковый снимок хранится один раз).\n"
    "Папки и акты не меняет.\n\n"
    "  --db БАЗА              файл SQLite (создаётся при первой загрузке) или адрес\n"
    "                         postgresql://пользователь@сервер/база (или host=… dbname=…);\n"
    "                         пароль — в ~/.pgpass или в переменной PGPASSWORD, не в адресе;\n"
    "                         ожидание сервера — connect_timeout=С в адресе (10 с)\n"
    "  --unit ИМЯ             имя подразделения (для одной папки); по умолчанию — имя папки\n");

// The longest side of a thumbnail on an act's web page, in pixels.
constexpr int kThumbnailPixels = 240;

// Pictures prepared by the document's own code.
PhotoPreparer documentPreparer()
{
    PhotoPreparer preparer;
    // Adapts the document's picture code to the form the sync code calls: a path goes in, and
    // either a filled blob or a problem text comes out.
    preparer.prepare = [](const QString& path, PhotoBlob& out, QString& problem) {
        PreparedPhoto photo;
        // Returning here leaves the blob untouched, so a failed picture never delivers half of its
        // fields.
        if (!PreparePhotoWhole(path, kThumbnailPixels, photo, problem)) {
            return false;
        }
        // The prepared photo is local to this call, so its picture bytes can be moved out and need
        // no copy.
        out.picture = std::move(photo.jpeg);
        out.width = photo.size.width();
        out.height = photo.size.height();
        out.thumbnail = std::move(photo.thumbnail);
        out.thumbnailWidth = photo.thumbnailSize.width();
        out.thumbnailHeight = photo.thumbnailSize.height();
        return true;
    };
    preparer.takenOn = PhotoTakenOn;
    return preparer;
}

// Takes the last component of the cleaned absolute path: "acts/" gives "acts", and "." gives the
// name of the current directory. A root such as "/" has no last component and gives an empty
// string, which runSync refuses.
QString unitNameOf(const QString& folder)
{
    return QFileInfo(QDir::cleanPath(QDir(folder).absolutePath())).fileName();
}

} // namespace

// Runs in two passes. The first checks every folder and settles its unit name; only then is the
// database opened and the second pass loads the folders in order. A bad folder late in the list
// therefore stops the command before the database is touched.
int runSync(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kSyncUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(args,
                                       {QStringLiteral("sync"),
                                        {},
                                        {QStringLiteral("--db"), QStringLiteral("--unit")},
                                        1 << 20,
                                        kSyncUsage},
                                       parsed)) {
        return code;
    }
    const QString target = parsed.values.value(QStringLiteral("--db"));
    if (target.isEmpty()) {
        return fail(QStringLiteral("sync: не указана база (--db БАЗА)\n") + kSyncUsage);
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("sync: не указана папка актов"));
    }
    // Asks whether the option was given, not whether it has a value, so an empty --unit is refused
    // below and not silently replaced by the folder name.
    const bool named = parsed.values.contains(QStringLiteral("--unit"));
    if (named && parsed.positional.size() > 1) {
        return fail(QStringLiteral("sync: --unit задаёт имя одной папки, а папок %1")
                        .arg(parsed.positional.size()));
    }
    // Runs parallel to parsed.positional: each folder either adds exactly one name or ends the
    // command, so the loading loop can use one index for both lists.
    QStringList units;
    for (const QString& folder : parsed.positional) {
        if (const QString problem = ActsFolderProblem(QStringLiteral("sync"), folder);
            !problem.isEmpty()) {
            return fail(problem);
        }
        const QString unit =
            named ? parsed.values.value(QStringLiteral("--unit")) : unitNameOf(folder);
        // Trimming is for this test only; the name is stored with its spaces as given.
        if (unit.trimmed().isEmpty()) {
            return fail(QStringLiteral("sync: у папки «%1» нет имени для подразделения; "
                                       "укажите --unit ИМЯ")
                            .arg(QDir::toNativeSeparators(folder)));
        }
        // "/a/acts" and "/b/acts" would both become "acts". Since a load removes from the database
        // the unit's acts that are no longer in its folder, the second folder would push out the
        // acts of the first. The comparison is exact, including letter case.
        if (units.contains(unit)) {
            return fail(QStringLiteral("sync: две папки названы одним подразделением «%1»; "
                                       "загрузите их по одной с --unit")
                            .arg(unit));
        }
        units << unit;
    }
    QString error;
    // One store serves all the folders and is released when the function returns, on failure as
    // well.
    const std::unique_ptr<ActStore> store = OpenActStore(target, StoreMode::Write, error);
    if (!store) {
        return fail(QStringLiteral("sync: %1").arg(error));
    }
    for (int i = 0; i < units.size(); ++i) {
        SyncReport report;
        // The result is kept and tested only after the report is printed, so a load that breaks
        // off still shows what it managed to do.
        const bool ok =
            SyncUnit(*store, units[i], parsed.positional[i], report, error, documentPreparer());
        reportDamaged(report.damaged);
        // as_const keeps the loop from detaching, and so copying, a shared Qt container.
        for (const QString& problem : std::as_const(report.photoProblems)) {
            printErr(problem + u'\n');
        }
        printOut(QStringLiteral("«%1»: актов %2, загружено %3, без изменений %4, удалено %5, "
                                "повреждённых %6\n")
                     .arg(units[i])
                     .arg(report.found)
                     .arg(report.loaded)
                     .arg(report.unchanged)
                     .arg(report.removed)
                     .arg(report.damaged.size()));
        // The photo line appears only when something about the pictures changed, so a repeated
        // load with no changes prints just the line about acts.
        if (report.photoFolders > 0 || report.photosPrepared > 0 || report.photosRemoved > 0) {
            printOut(QStringLiteral("«%1»: папок снимков обновлено %2, снимков подготовлено %3, "
                                    "удалено из базы %4\n")
                         .arg(units[i])
                         .arg(report.photoFolders)
                         .arg(report.photosPrepared)
                         .arg(report.photosRemoved));
        }
        // The first failing unit ends the command, and the folders after it are not tried.
        if (!ok) {
            // A refusal before the first act (an empty folder, a newer schema) wrote nothing.
            const bool wrote = report.loaded > 0 || report.removed > 0;
            // The longer message, that acts written earlier are kept, is used only if this unit
            // loaded or removed at least one act. Passing both arguments together keeps a percent
            // sign in the unit name from being read as a place marker.
            return fail(wrote ? QStringLiteral("sync: «%1»: %2; акты, записанные до сбоя, "
                                               "сохранены целиком, следующая загрузка продолжит")
                                    .arg(units[i], error)
                              : QStringLiteral("sync: «%1»: %2").arg(units[i], error));
        }
    }
    // Reached only when every unit succeeded. Damaged acts and photo problems are printed above
    // but do not by themselves change this code.
    return 0;
}

} // namespace dorvant::cli
