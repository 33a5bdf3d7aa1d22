// The settings file Nastr.ini, the learned lists and the handlers of the header boxes.
#include "editor/shell/TAForm1.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/Clock.h"
#include "common/platform/SystemError.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/CapitaliseFirst.h"
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/shell/CalendarDialog.h"
#include "editor/shell/ComboItems.h"
#include "editor/shell/ComboPopups.h"
#include "editor/shell/UserDialogs.h"
#include "editor/storage/SettingsFile.h"
#include "ui_TAForm1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

namespace dorvant {

namespace {

// Moves settings between Nastr.ini, the window's boxes and the member lists of people, stations
// and extra defects. ReadSettings fills the lists and the boxes together, the header handlers look
// up the lists to complete related boxes, and CurrentSettings gathers both again for saving. The
// lists hold Cp1251 bytes while the widgets hold QString, so texts are converted at each crossing.
// The day-off calendar is a separate file in the settings folder, read and saved on its own path
// and published through DayOffCalendar::setCurrent.
QByteArray textOf(const QComboBox* box)
{
    return toCp1251(box->currentText());
}

// The comparison is exact and case-sensitive, so two spellings that differ only in case count as
// different items.
bool hasItem(const QComboBox* box, const QString& text)
{
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

} // namespace

void TAForm1::ConnectSettingsHandlers()
{
    // Every closing of a drop-down list is a close-up, with or without a choice; typing is
    // the change.
    OnComboCloseUp(ui->ComboBox7, this, handler(&TAForm1::ComboBox7CloseUp));
    OnComboCloseUp(ui->ComboBox8, this, handler(&TAForm1::ComboBox8CloseUp));
    OnComboCloseUp(ui->ComboBox2, this, handler(&TAForm1::ComboBox2CloseUp));
    OnComboCloseUp(ui->ComboBoxNO, this, handler(&TAForm1::ComboBoxNOCloseUp));
    // textEdited is emitted for the user's typing but not for setEditText. That lets
    // ComboBox2CloseUp fill in the section without ComboBoxNOChange clearing and refilling the
    // station list under it.
    connect(ui->ComboBoxNO->lineEdit(), &QLineEdit::textEdited, this,
            handler(&TAForm1::ComboBoxNOChange));
    OnComboCloseUp(ui->ComboBox_Dop, this, handler(&TAForm1::ComboBox_DopCloseUp));
    connect(Udalit_Dop, &QAction::triggered, this, handler(&TAForm1::Udalit_DopClick));
}

// Appends to the boxes and lists without clearing them, so it is meant to run once per window; a
// second run would double the records in m_people and m_stations.
void TAForm1::ReadSettings()
{
    SettingsData data;
    const SettingsLoad load = LoadSettingsFile(SettingsFilePath(), data);
    if (load.result != SettingsLoadResult::CannotOpen) {
        // A damaged file gives what stood before the damage; the rest keeps its initial value.
        m_state.DispatcherMode = data.dispatcherMode();
        ui->Edit4->setText(fromCp1251(data.ChairmanName));
        ui->Edit5->setText(fromCp1251(data.ChairmanPost));
        for (const PersonRecord& person : data.People) {
            const QString name = fromCp1251(person.Name);
            // Only ComboBox7 is checked because both member boxes are filled in step here. A
            // repeated name is offered once, yet its record still goes into m_people below.
            if (!hasItem(ui->ComboBox7, name)) {
                AddComboItem(ui->ComboBox7, name);
                AddComboItem(ui->ComboBox8, name);
            }
            m_people.push_back(person);
        }
        for (const StationRecord& station : data.Stations) {
            const QString section = fromCp1251(station.Section);
            if (!hasItem(ui->ComboBoxNO, section)) {
                AddComboItem(ui->ComboBoxNO, section);
            }
            m_stations.push_back(station);
        }
        m_extraDefects.insert(m_extraDefects.end(), data.ExtraDefects.begin(),
                              data.ExtraDefects.end());
        // The skin is applied only from a file read to its end; after damage, data.SkinIndex may
        // not have come from the file at all.
        const bool skinRead = load.result == SettingsLoadResult::Loaded;
        if (skinRead) {
            m_state.SkinIndex = data.SkinIndex;
            // An index no skin has is kept for the next save; the window keeps its look.
            ApplySkin(m_state.SkinIndex);
        }
        // Damage confined to the skin part is passed over without a message, since the lists and
        // names before it were read.
        if (load.result == SettingsLoadResult::Damaged && load.damagedAt != SettingsPart::Skin) {
            MessageBoxHelper(load.error +
                                 QStringLiteral(" Прочитано то, что записано в нём до "
                                                "повреждения; при следующем сохранении файл "
                                                "будет записан заново."),
                             true);
        }
    }

    // Sorted before the box is filled so that the items appear in list order. This also runs when
    // the file could not be opened.
    SortExtraDefects(m_extraDefects);
    for (const ExtraDefectRecord& defect : m_extraDefects) {
        AddComboItem(ui->ComboBox_Dop, fromCp1251(defect.Text));
    }

    // Entering the stored mode: the switch runs once from the other mode.
    m_state.DispatcherMode = !m_state.DispatcherMode;
    SwitchMode();
}

QString TAForm1::DayOffCalendarPath() const
{
    return QFileInfo(SettingsFilePath()).dir().filePath(DayOffCalendarFileName);
}

namespace {

// The calendar file read; false with the message to show when it cannot be used.
bool readCalendarFile(const QString& path, DayOffCalendar& calendar, QString& problem)
{
    if (!QFile::exists(path)) {
        // A missing file is a normal state, not an error: the result is an empty calendar and
        // success. On the failure paths below, `calendar` is left untouched.
        calendar = {};
        return true;
    }
    CalendarReadResult read;
    QString unreadable;
    if (!ReadDayOffCalendarFile(path, read, unreadable)) {
        problem = QStringLiteral("Файл «%1» не читается: %2.")
                      .arg(QDir::toNativeSeparators(path), unreadable);
        return false;
    }
    if (!read.ok) {
        problem = QStringLiteral("Файл «%1», строка %2: %3.")
                      .arg(QDir::toNativeSeparators(path))
                      .arg(read.line)
                      .arg(read.error);
        return false;
    }
    calendar = read.calendar;
    return true;
}

} // namespace

void TAForm1::LoadDayOffCalendar()
{
    DayOffCalendar calendar;
    QString problem;
    if (!readCalendarFile(DayOffCalendarPath(), calendar, problem)) {
        // The empty calendar replaces whatever was current, so deadlines do not go on using
        // day-offs from an earlier successful load.
        DayOffCalendar::setCurrent({});
        MessageBoxHelper(problem + QStringLiteral("\nПока строка не исправлена, сроки считаются "
                                                  "без этого файла: по выходным и праздникам."),
                         true);
        return;
    }
    DayOffCalendar::setCurrent(calendar);
}

void TAForm1::KalendarClick()
{
    const QString path = DayOffCalendarPath();
    DayOffCalendar calendar;
    QString problem;
    // The file is read afresh instead of editing the calendar in memory, so changes made to it by
    // hand since the start are what the dialog shows.
    if (!readCalendarFile(path, calendar, problem)) {
        // Editing would overwrite what the user wrote: the file is mended by hand first.
        MessageBoxHelper(problem + QStringLiteral("\nИсправьте эту строку, затем откройте "
                                                  "календарь снова."),
                         true);
        return;
    }
    // open() returns at once, so the callback runs after this method has ended: `path` is captured
    // by value for that reason. The dialog deletes itself on closing, and the window is its
    // parent.
    auto* dialog = new CalendarDialog(
        calendar, Clock::current().today(),
        [this, path](const DayOffCalendar& edited) {
            QString error;
            // Written first, made current second: if the write fails, the calendar in use stays as
            // it was and the callback returns false.
            if (!SaveWholeFile(path, WriteDayOffCalendar(edited), error)) {
                MessageBoxHelper(QStringLiteral("Календарь не сохранён: %1").arg(error), true);
                return false;
            }
            DayOffCalendar::setCurrent(edited);
            return true;
        },
        this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Not a plain getter: it first prunes nameless people and repeated stations from the member lists
// themselves, so a save also changes what the close-up handlers can find afterwards.
SettingsData TAForm1::CurrentSettings()
{
    RemoveNamelessPeople(m_people);
    RemoveRepeatedStations(m_stations);

    SettingsData data;
    data.ModeByte = m_state.DispatcherMode ? 1 : 0;
    data.ChairmanName = toCp1251(ui->Edit4->text());
    data.ChairmanPost = toCp1251(ui->Edit5->text());
    data.People = m_people;
    data.Stations = m_stations;
    data.ExtraDefects = m_extraDefects;
    data.SkinIndex = m_state.SkinIndex;
    return data;
}

// On failure nothing is shown here; `error` carries the reason and telling the user is left to the
// caller. The beep marks success only.
bool TAForm1::WriteSettings(QString& error)
{
    if (!SaveSettingsFile(SettingsFilePath(), CurrentSettings(), error)) {
        return false;
    }
    m_dialogs->beep(BeepKind::Asterisk);
    return true;
}

bool TAForm1::WriteChosenSkin(QString& error)
{
    // Only the skin changes in a sound file; the rest of what the window holds reaches it
    // at the next save as before. A missing or damaged file gets the window's settings.
    SettingsData data;
    const SettingsLoad load = LoadSettingsFile(SettingsFilePath(), data, SettingsReading::AsStored);
    // Anything but a complete load is replaced as a whole. For example, a file damaged among its
    // stations gets the window's people, stations and defects, not the part that was readable.
    if (load.result != SettingsLoadResult::Loaded) {
        data = CurrentSettings();
    }
    data.SkinIndex = m_state.SkinIndex;
    return SaveSettingsFile(SettingsFilePath(), data, error);
}

// Learns from the boxes, not from an act header, so a caller holding a header must put its texts
// into the boxes first, as BuildActDocument does in its learnCommission callback.
void TAForm1::LearnCommission()
{
    CommissionTexts texts;
    texts.Member1Name = textOf(ui->ComboBox7);
    texts.Member1Post = toCp1251(ui->Edit7->text());
    texts.Member2Name = textOf(ui->ComboBox8);
    texts.Member2Post = toCp1251(ui->Edit8->text());
    texts.ForemanName = toCp1251(ui->Edit6->text());
    texts.SectionNo = textOf(ui->ComboBoxNO);
    texts.Station = textOf(ui->ComboBox2);
    // The qualification is required: inside the class the unqualified name finds this member,
    // which takes no arguments, and hides the free function.
    dorvant::LearnCommission(m_people, m_stations, texts);
}

void TAForm1::LearnExtraDefect(const QByteArray& typedText, DayNumber deadline,
                               DayNumber inspection)
{
    const std::optional<QByteArray> offered =
        dorvant::LearnExtraDefect(m_extraDefects, typedText, deadline, inspection);
    // A value comes back only when there is a text to offer in the box; otherwise the box keeps
    // its items.
    if (offered) {
        AddComboItem(ui->ComboBox_Dop, fromCp1251(*offered));
    }
}

void TAForm1::ComboBox7CloseUp()
{
    // A name that is not among the learned people leaves the post as it stands, so a post typed by
    // hand for a new person survives closing the list.
    if (const std::optional<QByteArray> post = PostOfPerson(m_people, textOf(ui->ComboBox7))) {
        ui->Edit7->setText(fromCp1251(*post));
    }
}

void TAForm1::ComboBox8CloseUp()
{
    if (const std::optional<QByteArray> post = PostOfPerson(m_people, textOf(ui->ComboBox8))) {
        ui->Edit8->setText(fromCp1251(*post));
    }
}

void TAForm1::ComboBox2CloseUp()
{
    if (const StationRecord* station = StationByName(m_stations, textOf(ui->ComboBox2))) {
        ui->Edit6->setText(fromCp1251(station->Foreman));
        // Not a change typed by the user: the section's stations are not offered anew.
        ui->ComboBoxNO->setEditText(fromCp1251(station->Section));
    }
}

// Each station found overwrites the station text and the foreman, so the last one wins: with
// stations A and B in the section, both are listed, but the boxes end up showing B and B's
// foreman. When none is found, the foreman stays unchanged.
void TAForm1::ComboBoxNOChange()
{
    ClearComboItems(ui->ComboBox2);
    for (const StationRecord* station : StationsOfSection(m_stations, textOf(ui->ComboBoxNO))) {
        const QString name = fromCp1251(station->Station);
        AddComboItem(ui->ComboBox2, name);
        ui->ComboBox2->setEditText(name);
        ui->Edit6->setText(fromCp1251(station->Foreman));
    }
}

void TAForm1::ComboBoxNOCloseUp()
{
    // Picking from the list does not emit textEdited, so the refill is called here. Closing the
    // list without a choice runs it too, and resets the station to the section's last one.
    ComboBoxNOChange();
}

void TAForm1::ComboBox_DopCloseUp()
{
    const std::optional<QByteArray> item =
        TermItemOfExtraDefect(m_extraDefects, textOf(ui->ComboBox_Dop));
    if (item) {
        const int index = ui->ComboBox_DD->findText(fromCp1251(*item));
        // findText gives -1 when the term is not among the items of ComboBox_DD; setting that
        // index would clear the selection, so the current term is kept instead.
        if (index >= 0) {
            ui->ComboBox_DD->setCurrentIndex(index);
        }
    }
}

void TAForm1::Udalit_DopClick()
{
    // The record is found by the text now in the box, so this must come before the box is cleared.
    // The items are then rebuilt from the list, which keeps the two in step.
    RemoveExtraDefect(m_extraDefects, textOf(ui->ComboBox_Dop));
    ClearComboItems(ui->ComboBox_Dop);
    for (const ExtraDefectRecord& defect : m_extraDefects) {
        AddComboItem(ui->ComboBox_Dop, fromCp1251(defect.Text));
    }
    ui->ComboBox_Dop->setEditText(QString());
    // The removal is only in memory here; the file receives the shorter list when CurrentSettings
    // is next saved.
    m_state.Modified = true;
}

} // namespace dorvant
