#include "common/platform/DesktopOpener.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// A stand-in for xdg-open: notes its argument, then behaves as `body` says.
QString writeOpener(const QTemporaryDir& dir, const char* name, const char* body)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly)) {
        return QString();
    }
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/argument\"\n");
    script.write(body);
    script.write("\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(DesktopOpener, TheOpenersVerdictDecides)
{
    const struct
    {
        const char* name;
        const char* body; // nullptr: no such program
        bool opened;
        const char* reason; // part of the error text
    } cases[] = {
        {"opened", "exit 0", true, ""},
        // xdg-open without a program for the file's type.
        {"no program", "exit 3", false, "не настроена программа"},
        {"program failed", "exit 4", false, "не смогла его открыть"},
        {"other failure", "exit 9", false, "с кодом 9"},
        {"killed", "kill -9 $$", false, "аварийно"},
        // Without a desktop, xdg-open waits for the word processor it started.
        {"still running", "sleep 10", true, ""},
        {"missing opener", nullptr, false, "Не удалось запустить"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString program = c.body ? writeOpener(dir, "opener", c.body)
                                       : dir.filePath(QStringLiteral("no-such-opener"));
        // Generous: a loaded machine must not turn a quick verdict into "still running".
        const DesktopOpener opener(program, 2000);
        const QString document = dir.filePath(QString::fromUtf8("ПД-3 12.03.2008.doc"));
        QString error;
        EXPECT_EQ(opener.open(QUrl::fromLocalFile(document), error), c.opened) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason)))
            << c.name << " " << error.toStdString();
        if (c.body) {
            QFile argument(dir.filePath(QStringLiteral("argument")));
            ASSERT_TRUE(argument.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(QString::fromUtf8(argument.readAll()), document) << c.name;
        }
    }
}
