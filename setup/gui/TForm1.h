#pragma once

#include "common/platform/Registry.h"
#include "setup/logic/Installation.h"
#include "setup/logic/WizardState.h"

#include <QWidget>

#include <functional>
#include <memory>

class QFileSystemModel;
class QListWidgetItem;

namespace Ui {
class TForm1;
}

namespace dorvant {

class SetupDialogs;

// What the wizard takes from outside; window tests point it at their own objects.
struct SetupContext
{
    SetupDialogs* dialogs = nullptr; // not owned; nullptr: the real message boxes
    Registry registry;
    PayloadSource payload;
    // The shell's "open" of the installed program (page 7).
    std::function<bool(const QString& program, const QString& folder, QString& error)> startProgram;
};

// The installer's wizard window.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(SetupContext context, QWidget* parent = nullptr);
    ~TForm1() override;

    const WizardState& state() const { return m_state; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Button_NextClick();
    void Button_BackClick();
    void Button_CancelClick();
    bool FormCloseQuery();
    void VprogramClick();
    void DriveComboBox1Change();
    void DirectoryListBox1MouseDown();
    void ListView1DblClick(QListWidgetItem* item);

    void SetUpWelcomePage();
    void SetUpTermsPage();
    void SetUpFolderPage();
    void SetUpStartMenuPage();
    void SetUpReadyPage();
    void RunInstallationPage();
    void EndPage();

    void SetHeader(const QString& title);
    void FillDriveBox(const QString& folder);
    void OpenFolder(const QString& folder);
    QString CurrentFolder() const;
    void UpdateFolderDisplay();
    void ShowFreeSpace();
    void EndInstaller();

    Ui::TForm1* ui;
    SetupContext m_context;
    std::unique_ptr<SetupDialogs> m_ownDialogs;
    SetupDialogs* m_dialogs = nullptr;
    QFileSystemModel* m_folders = nullptr;
    WizardState m_state;
    bool m_installing = false;
    bool m_ending = false;
    bool m_scrollPending = false;
    QString m_damaged; // why the installer's payload cannot be installed; empty when it can
};

} // namespace dorvant
