#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/AtomicSave.h"
#include "common/platform/Clock.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActJson.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace dorvant::cli {

namespace {

const QString kUsage =
    QStringLiteral("Использование: dorvant-cli convert ВХОД ВЫХОД\n\n"
                   "Переводит акт из .cod в .json или из .json в .cod (по расширениям файлов).\n"
                   "Из JSON читаются только хранимые поля; тексты длиннее своих полей обрезаются,\n"
                   "как при сохранении акта. Выходной файл заменяется целиком.\n");

bool hasSuffix(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

int codToJson(const QString& in, const QString& out)
{
    ActContent act;
    QString error;
    if (LoadActFile(in, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    const QJsonObject object =
        ActToJson(act, PhraseTable::fromCaptionData(), dayNumber(Clock::current().today()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (!SaveWholeFile(out, bytes, error)) {
        return fail(error);
    }
    return 0;
}

int jsonToCod(const QString& in, const QString& out)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(in, file.errorString()));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return fail(QStringLiteral("Файл «%1» не является JSON: %2 (байт %3)")
                        .arg(in, parseError.errorString())
                        .arg(parseError.offset));
    }
    if (!document.isObject()) {
        return fail(
            QStringLiteral("Файл «%1»: ожидается объект с полями header и entries").arg(in));
    }
    ActContent act;
    QString error;
    if (!ActFromJson(document.object(), act, error)) {
        return fail(QStringLiteral("Файл «%1»: %2").arg(in, error));
    }
    if (!SaveActFile(out, act.header, act.entries, error)) {
        return fail(error);
    }
    return 0;
}

} // namespace

int runConvert(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    if (args.size() != 2) {
        return fail(QStringLiteral("convert: нужны два файла: ВХОД и ВЫХОД\n") + kUsage);
    }
    const QString& in = args[0];
    const QString& out = args[1];
    if (hasSuffix(in, ".cod") && hasSuffix(out, ".json")) {
        return codToJson(in, out);
    }
    if (hasSuffix(in, ".json") && hasSuffix(out, ".cod")) {
        return jsonToCod(in, out);
    }
    return fail(QStringLiteral("convert: «%1» -> «%2»: переводить можно только .cod в .json "
                               "или .json в .cod")
                    .arg(in, out));
}

} // namespace dorvant::cli
