#pragma once

#include "common/text/Dates.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/shell/ShellContext.h"
#include "editor/storage/ActHeader.h"
#include "editor/storage/ActSharing.h"
#include "editor/storage/CompactEntryList.h"
#include "editor/storage/DefectEntry.h"
#include "editor/storage/DocumentState.h"
#include "editor/storage/EntryRules.h"
#include "editor/storage/EntryView.h"
#include "editor/storage/LearnedLists.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QFileSystemWatcher;
class QMenu;
class QTimer;

namespace Ui {
class TAForm1;
}

namespace dorvant {

class EntryListModel;
class UserDialogs;
struct SettingsData;

// The main window of the act editor. It owns all state of the editor for the whole run, and
// every command is one of its handlers. The handlers of each subsystem live in their own
// source file:
//   TAForm1.cpp             start-up, status bar, Exit, skins, About, message box
//   TAForm1Composition.cpp  "Далее" in act editing mode, panel interlocks
//   TAForm1List.cpp         the entry list view and review mode
//   TAForm1Settings.cpp     Nastr.ini, learned lists, header box handlers
//   TAForm1Files.cpp        act files: new, open, save, the close prompt
//   TAForm1Word.cpp         documents, printing, reports
//   TAForm1Dispatcher.cpp   dispatcher mode, act analysis
class TAForm1 : public QMainWindow
{
    Q_OBJECT

public:
    // Builds the window and runs FormCreate.
    explicit TAForm1(ShellContext context = {}, QWidget* parent = nullptr);
    ~TAForm1() override;

    // State owned by the window.
    const PhraseTable& phrases() const { return m_phrases; }
    EntryList& entries() { return m_entries; }
    // The list the window shows: the act's entries, or the merged list of the analysis.
    EntryView shownEntries() const;
    DefectEntry& currentEntry() { return m_currentEntry; }
    DocumentState& state() { return m_state; }
    PeopleList& peopleList() { return m_people; }
    StationList& stationList() { return m_stations; }
    ExtraDefectList& extraDefectList() { return m_extraDefects; }

    // What the context supplied.
    UserDialogs& dialogs() { return *m_dialogs; }
    const Registry& registry() const { return m_context.registry; }
    // "Nastr.ini" in the settings folder.
    QString SettingsFilePath() const;

    // The shared message box: the exclamation beep when `warning` is set, the asterisk beep
    // otherwise, then "Внимание" with the text between fifteen blanks on each side.
    void MessageBoxHelper(const QString& text, bool warning);
    void MessageBoxHelper(const QByteArray& cp1251Text, bool warning);

    // Runs a handler as the event loop does: an error that ends it (an invalid date, ...)
    // is shown in the general error box and the window goes on. False after such an error.
    bool RunHandler(const std::function<void()>& handler);

    // The header controls as the act's ten header texts, and back.
    ActHeader CurrentHeader() const;
    // Groups of controls that commands enable or disable together, labels included: both
    // header rows; the place row with the responsible box; the additional defect with its term.
    void EnableHeaderRows(bool enabled);
    void EnablePlaceGroup(bool enabled);
    void EnableExtraDefectGroup(bool enabled);
    void ShowHeader(const ActHeader& header);

    // Puts the look of a skin on the window; outside 0..26 it fails quietly (false). Does
    // not touch SkinIndex or Modified.
    bool ApplySkin(int index);

    // --- Composition (TAForm1Composition.cpp) ---
    void ComposeDefects();
    void ResetCompositionPanel(bool focusPlace);

    // --- Entry list view (TAForm1List.cpp) ---
    void EnterReviewMode();
    void LeaveReviewMode();
    void SetRowCount();
    void SelectRow(int row);

    // --- Settings file and learned lists (TAForm1Settings.cpp) ---
    void ReadSettings();
    // False with the system's error text when Nastr.ini cannot be written.
    bool WriteSettings(QString& error);
    // The chosen skin into the settings file at once.
    bool WriteChosenSkin(QString& error);
    void LearnCommission();
    void LearnExtraDefect(const QByteArray& typedText, DayNumber deadline, DayNumber inspection);

    // --- Act files (TAForm1Files.cpp) ---
    // False when a write failed (reported; the list and the flags stay as they were), or when
    // the act changed on disk and the user chose not to write over it.
    bool SaveAct(bool clear);
    // False when the file is damaged (reported; nothing changes). A file that cannot be
    // opened is not an error: nothing is read and the act is bound to the path.
    bool LoadAct(const QString& path, bool clear);
    // The act given when the program was started (QCoreApplication::arguments()), opened as
    // "Открыть" opens one; in the dispatcher mode an act of the acts folder is opened for
    // marking. A damaged or missing file and unusable arguments are told.
    void OpenStartArguments(const QStringList& arguments, const QString& workingFolder);
    // The close prompt; clear `canClose` to keep the window open.
    void FormCloseQuery(bool& canClose);
    // Before the act's entries are dropped (closing, switching the mode, opening another
    // act): when entries no act file holds could be lost, asks `question` whether to save
    // them; Yes saves with `clear`. False when the user cancels or the save failed.
    bool OfferToSave(const QString& question, bool clear);
    // An inspection date that no act can carry: the warning, and the focus in the date.
    void RefuseInspectionDate(const QString& problem);

    // --- Dispatcher mode (TAForm1Dispatcher.cpp) ---
    void SwitchMode();
    void ShowActCounts();
    // The six counters over the list as it stands.
    EntryCountsResult ShowCountLabels();
    // "  Анализ актов": every act of the acts folder merged into the list, never saved.
    // False when the open act could not be saved first.
    bool ScanAllActs();
    void ResetHeaderAfterScan();
    // Shows `text` in the first status panel until the list changes.
    void HoldStatus(const QString& text);
    // "Праздники.txt" beside Nastr.ini: installed for every deadline when it reads well.
    QString DayOffCalendarPath() const;
    void LoadDayOffCalendar();
    // One message for every act file a scan could not read.
    void ReportDamagedActs(const std::vector<DamagedAct>& damaged);
    // Photos that could not be read, in one box (nothing when there are none).
    void ReportPhotoProblems(const QStringList& problems);
    // The overdue or the late list of every act of the acts folder, after the analysis.
    void WriteDefectListDocument(DefectListKind kind);
    // Start-up: the dispatcher's file list looks at the acts folder.
    void PointFileListAtActsFolder();
    // "Далее" in dispatcher mode: the numbers typed in Edit155.
    void ApplyEliminatedNumbers();

public slots:
    // --- Start-up and main window (TAForm1.cpp) ---
    void FormCreate();
    void Timer1Timer();
    void DaleeClick();
    void ExittClick();
    void ButtonLabel2Click();
    void O_mneClick();
    void Vib_SkinClick();

    // --- Composition (TAForm1Composition.cpp) ---
    void CheckBox134Click();
    void CheckBox73Click();
    void RadioBox71Click();
    void RadioBox72Click();
    void CheckBox76Click();
    void CheckBox78Click();
    void CheckBox311Click();

    // --- Entry list view (TAForm1List.cpp) ---
    void Pred_SmotrClick();
    void ListView1Click();
    void ListView1DblClick();
    void ListView1ColumnClick(int column);
    // "Удалить" of PopupMenu_L1.
    void Udalit_L1Click();

    // --- Settings file and learned lists (TAForm1Settings.cpp) ---
    void ComboBox7CloseUp();
    void ComboBox8CloseUp();
    void ComboBox2CloseUp();
    void ComboBoxNOChange();
    void ComboBoxNOCloseUp();
    void ComboBox_DopCloseUp();
    // "Удалить" of PopupMenu_Dop.
    void Udalit_DopClick();
    // "  Календарь": the unit's days off, edited and saved beside Nastr.ini.
    void KalendarClick();

    // --- Act files (TAForm1Files.cpp) ---
    void New_MenClick();
    void Otk_FailClick();
    void Soh_menClick();

    // --- Documents (TAForm1Word.cpp) ---
    void V_WordClick();
    void Na_PrintClick();
    void V_ProsrClick();
    void V_PrClick();
    void V_AnalKMOClick();
    void Pois_PovtrClick();
    void Srok_IstClick();
    // "  Реестр в Excel": every defect of every act, archived ones too, as a spreadsheet.
    void ReestrClick();
    // "  Сводка": the dashboard window of the acts folder (TAForm1Dashboard.cpp).
    void SvodkaClick();

    // --- Dispatcher mode and analysis (TAForm1Dispatcher.cpp) ---
    void DisprClick();
    void Anal_KMOClick();
    void FileListBox1ListBoxDblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What the settings file would get from the window now (tidies the learned lists).
    SettingsData CurrentSettings();
    // The form's controls, named as in the system (ui->Edit1, ui->GroupBox_Str, ...).
    Ui::TAForm1* ui;

    // Each subsystem connects the signals of its controls in its own file.
    void ConnectShellHandlers();
    void ConnectCompositionHandlers();
    void ConnectListHandlers();

    // "Открыть" once the file is chosen: the act in the window is offered for saving, a file
    // that cannot be opened or is damaged is told and nothing changes.
    void OpenActFile(const QString& path);

    // Photos of the defects (TAForm1Photos.cpp): a strip of thumbnails under the list.
    void SetUpPhotoStrip();
    // "Фото…": pictures chosen by the user, attached to the selected defect.
    void FotoClick();
    // Attaches `files` to entry `row` as taken before or `after` the elimination; false when
    // refused.
    bool AttachPhotoFiles(int row, const QStringList& files, bool after);
    void ShowPhotosOfSelected();
    // "Фото…" works on an act's list, never on the analysis result.
    void UpdatePhotoControls();
    // "Удалить фото": the selected thumbnail's picture, after a question.
    void Udalit_FotoClick();
    // The act file the photos go beside; a new act is saved first. Empty when refused.
    QString PhotoActPath();
    QListWidget* m_photoStrip = nullptr;
    QPushButton* m_photoAdd = nullptr;
    QAction* m_photoAddFromList = nullptr;
    // Beside the strip while its thumbnails are being made.
    QLabel* m_photoBusy = nullptr;
    QMenu* m_photoMenu = nullptr;
    void ConnectSettingsHandlers();
    void ConnectDispatcherHandlers();
    // A signal that runs a handler through RunHandler.
    std::function<void()> handler(void (TAForm1::*method)());

    void SetUpStatusBar();
    void SetUpPopupMenus();
    void SetUpDatePicker();
    PhraseTable BuildPhraseTable() const;

    ShellContext m_context;
    std::unique_ptr<UserDialogs> m_ownDialogs;
    UserDialogs* m_dialogs = nullptr;
    bool m_clockInstalled = false;
    bool m_centred = false;
    // The skin the window shows: SkinIndex may name none (the initial settings file).
    int m_skinInUse = -1;

    QTimer* Timer1 = nullptr;
    QMenu* PopupMenu_Dop = nullptr;
    QAction* Udalit_Dop = nullptr;
    QMenu* PopupMenu_L1 = nullptr;
    QAction* Udalit_L1 = nullptr;

    PhraseTable m_phrases;
    EntryList m_entries;
    DefectEntry m_currentEntry;
    DocumentState m_state;

    // State of the later subsystems goes below, one block each.

    // Settings file and learned lists (TAForm1Settings.cpp).
    PeopleList m_people;
    StationList m_stations;
    ExtraDefectList m_extraDefects;

    // Entry list view (TAForm1List.cpp): builds the rows of ListView1 when they are painted.
    EntryListModel* m_listModel = nullptr;

    // Dispatcher mode (TAForm1Dispatcher.cpp): the acts folder the file list shows, watched
    // so that acts saved or copied in appear at once.
    QString m_dispatcherFolder;
    // The merged list of "Анализ актов", held compactly: it may hold every entry of
    // thousands of acts. Never held together with entries in m_entries.
    CompactEntryList m_merged;
    // Beside a merged list: the inspection date of each entry's own act.
    std::vector<DayNumber> m_actDates;
    // Empties the act's list and the merged one.
    void ClearList();
    // What the bound act's file held when it was loaded or last written: a save over a file
    // that changed since merges eliminations or asks. Empty when no file was read.
    std::optional<ActSignature> m_boundSignature;
    // The act's file changed on disk in a way that is more than eliminations: save the list
    // as a new act, reload the act, or neither. True when the caller may go on.
    bool ResolveChangedAct(const QString& path, const ActHeader& header);
    // Empties the list and unbinds it from its act's file.
    void CloseActInWindow();
    // Writes the list as a new act under the first free name and binds it there.
    bool SaveAsNewAct(const ActHeader& header);
    // What HoldStatus shows, and the list size it belongs to.
    QString m_heldStatus;
    std::size_t m_heldForCount = 0;
    QFileSystemWatcher* m_actsWatcher = nullptr;
    void ReadFileList();
    // A worked-out act: its marks saved first, then announced and moved to "Отработанные".
    void WorkOutAct();
    // Set while WorkOutAct saves: the save leaves the announcement and the move to it.
    bool m_savingWorkedOut = false;
    // The act's file in the acts folder that a worked-out act moves from.
    void MoveWorkedOut();
    // "ПД-<act>" above the counters, for the act the window is bound to.
    void ShowBoundActName();
    // The dispatcher's file list marks the act the window is bound to.
    void HighlightBoundAct();
};

} // namespace dorvant
