/*
 * Turns a folder tree into a map and compares two such maps, so a test can take a snapshot before
 * and after a run and check the exact list of differences.
 */
#pragma once

// What a folder tree holds, to prove that a run changed nothing or exactly what it should.
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

// Relative path -> content; folders as "<folder>", links as "-> target".
inline QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> tree;
    // Hidden entries are included because the programs write under .config and .local.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = base.relativeFilePath(info.filePath());
        // Links are tested first: isDir() follows a link, so a link to a folder would otherwise be
        // recorded as a folder.
        if (info.isSymLink()) {
            tree.insert(name, "-> " + info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            tree.insert(name, "<folder>");
        } else {
            tree.insert(name, readAll(info.filePath()));
        }
    }
    return tree;
}

// Lines for gone and changed paths come first, then the new ones, both in path order.
inline QStringList differences(const QMap<QString, QByteArray>& before,
                               const QMap<QString, QByteArray>& after)
{
    QStringList lines;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key())) {
            lines << QStringLiteral("gone: ") + it.key();
        } else if (after.value(it.key()) != it.value()) {
            lines << QStringLiteral("changed: ") + it.key();
        }
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key())) {
            lines << QStringLiteral("new: ") + it.key();
        }
    }
    return lines;
}
