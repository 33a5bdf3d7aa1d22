/*
 * Finds Russian words for system errors, given either as a code or as text. Both overloads ask
 * Qt's translation first, then the table in ourText, and fall back to the system's own text. The
 * text overload must first get back to a code, which it does through a reverse table of strerror
 * texts.
 */
#include "common/platform/SystemError.h"

#include <QCoreApplication>
#include <QHash>

#include <cerrno>
#include <cstring>

namespace dorvant {

namespace {

// An empty result means there is no text for this code, and the callers then fall back to the
// system's words.
QString ourText(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("на диске нет свободного места");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет доступа");
    case ENOENT:
        return QStringLiteral("нет такого файла или папки");
    case ENOTDIR:
        return QStringLiteral("часть пути не является папкой");
    case EISDIR:
        return QStringLiteral("это папка");
    case EROFS:
        return QStringLiteral("файловая система доступна только для чтения");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EEXIST:
        return QStringLiteral("файл уже существует");
    case EBADF:
        return QStringLiteral("поток закрыт");
    case EPIPE:
        return QStringLiteral("получатель закрыл канал");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    case EBUSY:
        return QStringLiteral("файл занят");
    case ETXTBSY:
        return QStringLiteral("файл занят запущенной программой");
    case ELOOP:
        return QStringLiteral("слишком много символьных ссылок");
    default:
        return QString();
    }
}

// Qt's own words for a few errors, which its Russian translation covers.
QString qtText(const QString& english)
{
    for (const QChar c : english) {
        // Past this check the text is plain ASCII, so the Latin-1 key below loses nothing.
        if (c.unicode() > 0x7E) {
            return QString(); // already in words of another language
        }
    }
    const QByteArray key = english.toLatin1();
    const QString translated = QCoreApplication::translate("QIODevice", key.constData());
    // translate() returns its source text when it finds no translation, so an unchanged text
    // counts as none.
    return translated != english ? translated : QString();
}

} // namespace

QString SystemErrorText(int code)
{
    const QString system = QString::fromLocal8Bit(std::strerror(code));
    // Qt's translation is looked up by the strerror text, so in a locale with non-ASCII messages
    // the lookup gives nothing and ourText decides.
    QString text = qtText(system);
    if (text.isEmpty()) {
        text = ourText(code);
    }
    return text.isEmpty() ? system : text;
}

QString SystemErrorText(const QString& systemText)
{
    // The system's texts of the current locale, back to their codes.
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> map;
        // Built once, on the first call, with the messages of the locale in force then. In an
        // English locale "Read-only file system" leads back to EROFS, for which ourText has words.
        for (int code = 1; code < 200; ++code) {
            map.insert(QString::fromLocal8Bit(std::strerror(code)), code);
        }
        return map;
    }();
    const QString qt = qtText(systemText);
    if (!qt.isEmpty()) {
        return qt;
    }
    const auto code = codes.constFind(systemText);
    if (code != codes.constEnd()) {
        const QString ours = ourText(*code);
        if (!ours.isEmpty()) {
            return ours;
        }
    }
    // Texts that are not among the strerror messages come back unchanged.
    return systemText;
}

} // namespace dorvant
