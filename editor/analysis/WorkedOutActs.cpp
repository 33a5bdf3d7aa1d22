#include "editor/analysis/WorkedOutActs.h"

#include "common/platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvant {

namespace {

bool moveFile(const QString& source, const QString& target, QString& error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                    .arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    if (!SaveWholeFile(target, bytes, error)) {
        return false;
    }
    if (!QFile::remove(source)) {
        error = QStringLiteral("Файл «%1» скопирован в «%2», но удалить его не удалось.")
                    .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target));
        return false;
    }
    return true;
}

} // namespace

QString WorkedOutFolder(const QString& actsFolder)
{
    return QDir(actsFolder).filePath(QStringLiteral("Отработанные"));
}

QString ActNameOf(const QString& actPath)
{
    const QString prefix = QStringLiteral("ПД-");
    const qsizetype at = actPath.indexOf(prefix);
    return at < 0 ? QString() : actPath.mid(at + prefix.size());
}

bool MoveWorkedOutAct(const QString& actsFolder, const QString& actFileName, QString& error)
{
    const QString folder = WorkedOutFolder(actsFolder);
    if (!QDir().mkpath(folder)) {
        error =
            QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QString act = QDir(actsFolder).filePath(actFileName);
    if (!moveFile(act, QDir(folder).filePath(actFileName), error)) {
        return false;
    }
    const QString documentName = QFileInfo(actFileName).completeBaseName() + QStringLiteral(".doc");
    const QString document = QDir(actsFolder).filePath(documentName);
    if (!QFileInfo::exists(document)) {
        return true;
    }
    return moveFile(document, QDir(folder).filePath(documentName), error);
}

} // namespace dorvant
