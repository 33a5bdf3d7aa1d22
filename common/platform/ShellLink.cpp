/*
 * Writes shell links as .desktop files and reads such files back. On the way out CreateShellLink
 * maps the name, desktopEntryText builds the text, and a program's path is first quoted for Exec
 * and then escaped as a value. On the way in the layers come off in reverse: readDesktopEntry
 * unescapes the value, then desktopExecProgram removes the quotes. A change to one direction needs
 * its match in the other.
 */
#include "common/platform/ShellLink.h"

#include "common/platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace dorvant {

namespace {

// A value of a .desktop key: the backslash and the line breaks are escaped.
QString escapeValue(const QString& text)
{
    QString out;
    // A single pass over the source characters: the backslash put in for a line break is not
    // itself doubled, as it could be with successive replacements.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
        } else {
            out += c;
        }
    }
    return out;
}

// One argument of Exec, quoted as the desktop entry rules want; "%" stands for a field code
// unless doubled.
QString quoteExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Inside double quotes these four characters need a backslash: a$b becomes "a\$b".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Undoes escapeValue and also knows "\s", a space, which escapeValue does not produce.
QString unescapeValue(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        switch (text.at(++i).unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            // The doubled backslash ends up here and gives one; an unknown escape loses its
            // backslash and keeps its character.
            out += text.at(i);
        }
    }
    return out;
}

} // namespace

QMap<QString, QString> readDesktopEntry(const QString& path)
{
    QMap<QString, QString> fields;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fields;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool inEntry = false;
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header switches the state, so keys of other groups, such as actions, do
            // not overwrite those of the main one.
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inEntry && eq > 0) {
            // Trimming comes before unescaping, so a space written as "\s" at either end survives.
            // Of a repeated key the last value stays.
            fields.insert(line.left(eq).trimmed(), unescapeValue(line.mid(eq + 1).trimmed()));
        }
    }
    return fields;
}

QString desktopExecProgram(const QString& execValue)
{
    QString program;
    const QString value = execValue.trimmed();
    if (!value.startsWith(QLatin1Char('"'))) {
        // An unquoted program ends at the first space: "/usr/bin/app %U" gives "/usr/bin/app".
        program = value.section(QLatin1Char(' '), 0, 0);
    } else {
        for (qsizetype i = 1; i < value.size(); ++i) {
            const QChar c = value.at(i);
            if (c == QLatin1Char('"')) {
                break;
            }
            // The escaped character is taken without looking at it, so an escaped quote does not
            // end the argument.
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                program += value.at(++i);
            } else {
                program += c;
            }
        }
    }
    // Undoes the doubling of quoteExecArgument: a path with "50%%" in Exec is the file "50%".
    program.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return program;
}

QString desktopFileNameFor(const QString& lnkName)
{
    QString name = lnkName;
    if (name.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive)) {
        // Without a ".lnk" ending, in any case of letters, nothing is cut and ".desktop" is simply
        // added.
        name.chop(4);
    }
    return name + QStringLiteral(".desktop");
}

QByteArray desktopEntryText(const ShellLink& link, bool targetIsFolder)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Version=1.0\n");
    if (targetIsFolder) {
        text += QStringLiteral("Type=Link\n");
    } else {
        text += QStringLiteral("Type=Application\n");
    }
    // Each line is filled by its own arg() call, so a "%1" inside a name or path is not taken for
    // a placeholder.
    text += QStringLiteral("Name=%1\n").arg(escapeValue(link.name));
    text += QStringLiteral("Comment=%1\n").arg(escapeValue(link.description));
    if (targetIsFolder) {
        text +=
            QStringLiteral("URL=%1\n")
                .arg(escapeValue(QUrl::fromLocalFile(link.target).toString(QUrl::FullyEncoded)));
        text += QStringLiteral("Icon=folder\n");
    } else {
        // Quoting must come before escaping, as readers undo them the other way round. The target
        // /opt/a$b is quoted as "/opt/a\$b" and stands in the file as "/opt/a\\$b".
        text += QStringLiteral("Exec=%1\n").arg(escapeValue(quoteExecArgument(link.target)));
        text += QStringLiteral("Terminal=false\n");
        if (!link.icon.isEmpty()) {
            text += QStringLiteral("Icon=%1\n").arg(escapeValue(link.icon));
        }
        if (!link.categories.isEmpty()) {
            text += QStringLiteral("Categories=%1\n").arg(escapeValue(link.categories));
        }
        // Only a program has a working folder; a link entry with one is invalid.
        if (!link.workingFolder.isEmpty()) {
            text += QStringLiteral("Path=%1\n").arg(escapeValue(link.workingFolder));
        }
    }
    return text.toUtf8();
}

bool CreateShellLink(const QString& linkPath, const ShellLink& link, QString& error)
{
    const QFileInfo info(linkPath);
    const QString path = info.dir().filePath(desktopFileNameFor(info.fileName()));
    AtomicSave file(path);
    if (!file.open(error) ||
        !file.write(desktopEntryText(link, QFileInfo(link.target).isDir()), error)) {
        return false;
    }
    auto* device = static_cast<QFileDevice*>(file.device());
    // These bits make mode 0755. They are set before the commit, so the entry does not first
    // appear without its executable bit.
    device->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                           QFileDevice::ReadOther | QFileDevice::ExeOther);
    return file.commit(error);
}

} // namespace dorvant
