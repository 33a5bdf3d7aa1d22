#pragma once

#include "common/platform/Clock.h"
#include "common/platform/Registry.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"

#include <QDir>
#include <QString>

#include <memory>

// The folders of a main window under test, all below one temporary folder.
struct TestWindowFolders
{
    explicit TestWindowFolders(const QString& home)
        : documents(home + QStringLiteral("/docs")), settings(home + QStringLiteral("/program")),
          acts(documents + QString::fromUtf8("/Тивранда")),
          registry(home + QStringLiteral("/registry"))
    {
    }

    QString documents; // the user's documents folder, as the registry tells it
    QString settings;  // the folder of Nastr.ini
    QString acts;      // the acts folder the window derives from the documents folder
    QString registry;
};

// A shown main window that records its dialogs, runs on `clock` and keeps everything it
// writes inside `folders`.
inline std::unique_ptr<dorvant::TAForm1> makeTestWindow(const TestWindowFolders& folders,
                                                        dorvant::RecordingDialogs& dialogs,
                                                        const dorvant::Clock& clock)
{
    QDir().mkpath(folders.documents);
    QDir().mkpath(folders.settings);
    dorvant::Registry registry(folders.registry);
    registry.writeText(dorvant::RegistryHive::CurrentUser, dorvant::ShellFoldersKey,
                       QStringLiteral("Personal"), folders.documents);
    dorvant::ShellContext context;
    context.dialogs = &dialogs;
    context.clock = &clock;
    context.registry = registry;
    context.settingsFolder = folders.settings;
    auto form = std::make_unique<dorvant::TAForm1>(context);
    form->show();
    return form;
}
