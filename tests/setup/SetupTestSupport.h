#pragma once

// Small fixtures for the installer's tests: a fake installer file with a payload, and the
// fields of a .desktop entry.
#include "setup/logic/PayloadMarker.h"
#include "setup/pack/PayloadPacker.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

// A bare installer image: some code bytes around the reserved block.
inline QByteArray fakeBareInstaller()
{
    static const unsigned char marker[] = {DORVANT_PAYLOAD_MARKER};
    QByteArray image("\x7f"
                     "ELF fake installer code ",
                     24);
    image.append(reinterpret_cast<const char*>(marker), sizeof marker);
    image.append(QByteArray(dorvant::PayloadFieldsSize + dorvant::PayloadDigestSize, '\0'));
    image.append(QByteArray(200, 'c'));
    return image;
}

struct FakeParts
{
    QByteArray program = "#!/bin/sh\necho program-1\n";
    QByteArray uninstaller = "#!/bin/sh\necho uninstaller\n";
    QByteArray settings = QByteArray(556, 's');
};

// The three parts as they are installed: padded with zeros to whole blocks of 128 bytes.
inline QByteArray padded(const QByteArray& part)
{
    const qsizetype size = (part.size() + 127) / 128 * 128;
    return part + QByteArray(size - part.size(), '\0');
}

// Writes a packed installer to `path`; returns its layout.
inline dorvant::PayloadLayout writeFakeInstaller(const QString& path, const FakeParts& parts = {})
{
    QByteArray packed;
    dorvant::PayloadLayout layout;
    QString error;
    if (!dorvant::PackInstaller(fakeBareInstaller(), parts.program, parts.uninstaller,
                                parts.settings, packed, layout, error) ||
        !writeAll(path, packed)) {
        return {};
    }
    return layout;
}

// Key=value lines of the [Desktop Entry] group.
inline QMap<QString, QString> desktopEntry(const QString& path)
{
    QMap<QString, QString> fields;
    const QList<QByteArray> lines = readAll(path).split('\n');
    if (lines.isEmpty() || lines.first() != "[Desktop Entry]") {
        return fields;
    }
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) {
            fields.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
    }
    return fields;
}

// Every file under `folder`, relative, sorted.
inline QStringList filesUnder(const QString& folder)
{
    QStringList names;
    const QDir root(folder);
    QList<QString> pending{folder};
    while (!pending.isEmpty()) {
        const QDir dir(pending.takeFirst());
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (info.isDir()) {
                pending << info.filePath();
            } else {
                names << root.relativeFilePath(info.filePath());
            }
        }
    }
    names.sort();
    return names;
}
