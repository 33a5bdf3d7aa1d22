/*
 * Builds the main window, wires its menu and buttons, and runs the parts that belong to no single
 * subsystem: the status bar's tick, leaving the program, the skin choice, the message box and the
 * header fields. The constructor settles dialogs, clock and settings folder first, then creates
 * the controls, connects the handlers and only then runs FormCreate and the first tick. Commands
 * wired here pass through RunHandler, which turns an exception into an error box so that it cannot
 * escape into the Qt event loop. What a command does often depends on the flags in m_state, above
 * all the dispatcher and review modes. Text is QString in the controls and cp1251 bytes in the
 * act's data, and it is converted on the way in and out.
 */
#include "editor/shell/TAForm1.h"

#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/PanelCaptions.h"
#include "editor/composition/PlaceText.h"
#include "editor/shell/ComboPopups.h"
#include "editor/shell/Pictures.h"
#include "editor/shell/QtUserDialogs.h"
#include "editor/shell/ShellTexts.h"
#include "editor/shell/Skins.h"
#include "ui_TAForm1.h"

#include <QCalendarWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

namespace dorvant {

namespace {

// Monday first, to match the numbering of QDate::dayOfWeek. The literals are read as UTF-8.
const char* const kWeekdays[7] = {"понедельник", "вторник", "среда",      "четверг",
                                  "пятница",     "суббота", "воскресенье"};

QString weekdayName(const QDate& day)
{
    // dayOfWeek gives 1 for Monday to 7 for Sunday, hence the minus one: Sunday reads
    // kWeekdays[6]. An invalid date gives 0, so the caller must pass a valid one.
    return QString::fromUtf8(kWeekdays[day.dayOfWeek() - 1]);
}

// The caption a control shows, whatever its kind.
QString captionOf(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        return group->title();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    // Other kinds of control are asked for a "text" property; one without it gives an empty
    // string.
    return control->property("text").toString();
}

} // namespace

TAForm1::TAForm1(ShellContext context, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::TAForm1), m_context(std::move(context))
{
    // Settled before anything else, because RunHandler reports errors through m_dialogs. A
    // supplied object stays the caller's and must outlive the window; otherwise the window owns
    // its own.
    if (m_context.dialogs) {
        m_dialogs = m_context.dialogs;
    } else {
        m_ownDialogs = std::make_unique<QtUserDialogs>(this);
        m_dialogs = m_ownDialogs.get();
    }
    // Has to come before FormCreate and the first tick, which both read Clock::current(). The flag
    // remembers that this window installed the clock, so that the destructor removes no other.
    if (m_context.clock) {
        Clock::setCurrent(m_context.clock);
        m_clockInstalled = true;
    }
    // SettingsFilePath joins onto this folder, so it is filled before the settings are read. The
    // executable's folder is known only once the application object exists.
    if (m_context.settingsFolder.isEmpty()) {
        m_context.settingsFolder = QCoreApplication::applicationDirPath();
    }

    // The window exists already when the application's font changes: it takes it itself.
    InstallEditorFont();
    setFont(EditorFont());
    ui->setupUi(this);
    setWindowIcon(EditorIcon());
    setFixedSize(872, 684);
    ui->ButtonLabel2->setIcon(QIcon(ContactPicture(52)));
    // "Enter" is the key of the main keyboard block as well as the keypad's.
    ui->Dalle->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    // Qt shows the first item of a list; these boxes start empty.
    for (QComboBox* box : {ui->ComboBox4, ui->ComboBox41, ui->ComboBox17, ui->ComboBox_DD}) {
        box->setCurrentIndex(-1);
    }
    SetUpStatusBar();
    SetUpPopupMenus();
    SetUpDatePicker();
    // Created before ConnectShellHandlers, which connects its signal, but started only as the last
    // step, so no tick meets a half-built window.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);

    new PopupEnterGuard(this);
    // Connected after the boxes and panels above are prepared, so emptying the boxes triggers none
    // of these handlers. Changes made by FormCreate further down do reach them.
    ConnectShellHandlers();
    ConnectCompositionHandlers();
    ConnectListHandlers();
    SetUpPhotoStrip();
    ConnectSettingsHandlers();
    ConnectDispatcherHandlers();

    // An index that names no skin changes nothing here: the application keeps its look and
    // m_skinInUse stays at -1.
    ApplySkin(m_state.SkinIndex);
    // Run through RunHandler, so an error at start-up shows a box and the window still opens. The
    // steps of FormCreate after the failing one are then skipped.
    RunHandler([this] { FormCreate(); });
    // The status bar shows the clock from the first moment, not after half a second.
    RunHandler([this] { Timer1Timer(); });
    Timer1->start();
}

TAForm1::~TAForm1()
{
    Timer1->stop();
    // The clock belongs to the caller and may be destroyed after the window, so the global pointer
    // must not keep pointing at it.
    if (m_clockInstalled) {
        Clock::setCurrent(nullptr);
    }
    // Frees only the structure that holds the pointers. The controls themselves are children of
    // the window and go with it.
    delete ui;
}

QString TAForm1::SettingsFilePath() const
{
    return m_context.settingsFolder + QStringLiteral("/Nastr.ini");
}

std::function<void()> TAForm1::handler(void (TAForm1::*method)())
{
    // The method pointer is captured by value, so the returned function stays usable after the
    // local tables in ConnectShellHandlers are gone. It captures the window too; connections made
    // with the window as context end when it is destroyed.
    return [this, method] { RunHandler([this, method] { (this->*method)(); }); };
}

bool TAForm1::RunHandler(const std::function<void()>& handler)
{
    // Only the exception stops here: whatever the handler changed before it threw stays changed. A
    // handler that must leave things as they were on failure has to see to that itself.
    try {
        handler();
        return true;
    } catch (const InvalidDateError& e) {
        // Caught ahead of the general case because this error carries its own message text.
        m_dialogs->error(e.message());
    } catch (const std::exception& e) {
        // what() is read as UTF-8, so text thrown in cp1251 would show as garbage.
        m_dialogs->error(QString::fromUtf8(e.what()));
    }
    return false;
}

void TAForm1::ConnectShellHandlers()
{
    // One method may serve several items: Ak_MO and Disp_Men both switch to DisprClick, and Dalle
    // shares DaleeClick with the button Dalee. A change to such a method therefore affects every
    // way of calling it.
    const struct
    {
        QAction* action;
        void (TAForm1::*method)();
    } menu[] = {
        {ui->New_Men, &TAForm1::New_MenClick},       {ui->Otk_Fail, &TAForm1::Otk_FailClick},
        {ui->Soh_men, &TAForm1::Soh_menClick},       {ui->Vib_Skin, &TAForm1::Vib_SkinClick},
        {ui->Kalendar, &TAForm1::KalendarClick},     {ui->Vihod, &TAForm1::ExittClick},
        {ui->Ak_MO, &TAForm1::DisprClick},           {ui->Disp_Men, &TAForm1::DisprClick},
        {ui->Dalle, &TAForm1::DaleeClick},           {ui->V_Wd, &TAForm1::V_WordClick},
        {ui->N_Prt, &TAForm1::Na_PrintClick},        {ui->Pred_Smotr, &TAForm1::Pred_SmotrClick},
        {ui->Anal_KMO, &TAForm1::Anal_KMOClick},     {ui->V_AnalKMO, &TAForm1::V_AnalKMOClick},
        {ui->V_Prosr, &TAForm1::V_ProsrClick},       {ui->V_Pr, &TAForm1::V_PrClick},
        {ui->Pois_Povtr, &TAForm1::Pois_PovtrClick}, {ui->Srok_Ist, &TAForm1::Srok_IstClick},
        {ui->Reestr, &TAForm1::ReestrClick},         {ui->O_mne, &TAForm1::O_mneClick},
        {ui->Svodka, &TAForm1::SvodkaClick},
    };
    for (const auto& item : menu) {
        connect(item.action, &QAction::triggered, this, handler(item.method));
    }

    const struct
    {
        QAbstractButton* button;
        void (TAForm1::*method)();
    } buttons[] = {
        {ui->Na_Print, &TAForm1::Na_PrintClick}, {ui->V_Word, &TAForm1::V_WordClick},
        {ui->Dalee, &TAForm1::DaleeClick},       {ui->Dispr, &TAForm1::DisprClick},
        {ui->Exitt, &TAForm1::ExittClick},       {ui->ButtonLabel2, &TAForm1::ButtonLabel2Click},
    };
    for (const auto& item : buttons) {
        connect(item.button, &QAbstractButton::clicked, this, handler(item.method));
    }

    connect(Timer1, &QTimer::timeout, this, handler(&TAForm1::Timer1Timer));
}

void TAForm1::SetUpStatusBar()
{
    // The window has a fixed size: a size grip would only take the clock's room.
    ui->StatusBar1->setSizeGripEnabled(false);
    // A little room at the right, so that the clock panel's border is not the window's edge.
    ui->StatusBar1->setContentsMargins(0, 0, 4, 0);
    ui->StatusBar1->addWidget(ui->StatusPanel1);
    ui->StatusBar1->addWidget(ui->Gauge1);
    // The only panel with a stretch factor, so it takes whatever width the others leave.
    ui->StatusBar1->addWidget(ui->StatusPanel2, 1);
    ui->StatusBar1->addWidget(ui->StatusPanel3);
    for (QLabel* panel : {ui->StatusPanel1, ui->StatusPanel2, ui->StatusPanel3}) {
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setIndent(4);
    }
    ui->StatusPanel2->setText(QStringLiteral("Контактный адрес: ") + ContactAddress());
    // The clock keeps the room of the longest weekday and time; the contact gives way first.
    const QString widest = QStringLiteral(" Сегодня  воскресенье  28.08.2008 г.  20:58:58");
    QLabel* clockPanel = ui->StatusPanel3;
    // Text width plus the label's indent and frame on both sides and two spare pixels. The width
    // is fixed because the digits change with the ticks and would otherwise push the neighbouring
    // panel about.
    clockPanel->setFixedWidth(clockPanel->fontMetrics().horizontalAdvance(widest) +
                              2 * clockPanel->indent() + 2 * clockPanel->frameWidth() + 2);
    // Without this the label would insist on the width of its full text, and it could not give way
    // to the clock.
    ui->StatusPanel2->setMinimumWidth(1);
}

void TAForm1::SetUpPopupMenus()
{
    PopupMenu_Dop = new QMenu(this);
    PopupMenu_Dop->setObjectName(QStringLiteral("PopupMenu_Dop"));
    Udalit_Dop = PopupMenu_Dop->addAction(QStringLiteral("Удалить"));
    Udalit_Dop->setObjectName(QStringLiteral("Udalit_Dop"));
    // The box's own edit gets the right click, so both show the menu.
    for (QWidget* target : {static_cast<QWidget*>(ui->ComboBox_Dop),
                            static_cast<QWidget*>(ui->ComboBox_Dop->lineEdit())}) {
        target->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position arrives in the coordinates of the widget that was clicked, so it is mapped
        // through that widget and not through the box.
        connect(
            target, &QWidget::customContextMenuRequested, this,
            [this, target](const QPoint& at) { PopupMenu_Dop->popup(target->mapToGlobal(at)); });
    }

    PopupMenu_L1 = new QMenu(this);
    PopupMenu_L1->setObjectName(QStringLiteral("PopupMenu_L1"));
    Udalit_L1 = PopupMenu_L1->addAction(QStringLiteral("Удалить"));
    Udalit_L1->setObjectName(QStringLiteral("Udalit_L1"));
    connect(ui->ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scrolling view reports the position relative to its viewport. Mapping it from the view
        // itself would shift the menu by the frame and the column header.
        PopupMenu_L1->popup(ui->ListView1->viewport()->mapToGlobal(at));
    });
}

void TAForm1::SetUpDatePicker()
{
    QAction* pick =
        ui->DateEdit1->addAction(QIcon(CalendarPicture(32)), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("DateEdit1Calendar"));
    pick->setToolTip(QStringLiteral("Календарь"));
    connect(pick, &QAction::triggered, this, [this] {
        // A new calendar for every use: as a popup it closes on a click outside, and closing
        // deletes it, so no pointer to it is kept.
        auto* calendar = new QCalendarWidget(this);
        calendar->setWindowFlags(Qt::Popup);
        calendar->setAttribute(Qt::WA_DeleteOnClose);
        calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        calendar->setFirstDayOfWeek(Qt::Monday);
        calendar->setGridVisible(true);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        DayNumber shown = 0;
        // Opens on the date already in the field; a blank or half-typed one does not parse, and
        // the calendar then starts at today as the installed clock gives it.
        calendar->setSelectedDate(tryParseShortDate(ui->DateEdit1->displayText(), shown)
                                      ? dateOf(shown)
                                      : Clock::current().today());
        const auto take = [this, calendar](QDate day) {
            ui->DateEdit1->setText(shortDateText(dayNumber(day)));
            calendar->close();
        };
        // Both signals are needed: clicked comes from the mouse, activated also from Enter on the
        // keyboard. Where both arrive for one choice, the same date is simply written twice.
        connect(calendar, &QCalendarWidget::clicked, this, take);
        connect(calendar, &QCalendarWidget::activated, this, take);
        calendar->move(ui->DateEdit1->mapToGlobal(QPoint(0, ui->DateEdit1->height())));
        calendar->show();
    });
}

PhraseTable TAForm1::BuildPhraseTable() const
{
    const QWidget* panels[] = {ui->GroupBox_Str, ui->GroupBox_Put};
    // The table asks for captions by control name, and the panels are searched in order, the
    // turnout panel first. Phrases thus follow the captions on the form: rewording a control there
    // also changes the text of the phrase.
    return PhraseTable::build([&panels](const char* controlName) {
        const QString name = QString::fromLatin1(controlName);
        for (const QWidget* panel : panels) {
            // findChild looks only below the panel, so the panel's own name is compared
            // separately.
            const QWidget* control =
                panel->objectName() == name ? panel : panel->findChild<QWidget*>(name);
            if (control) {
                // A control that is found settles the matter even with an empty caption; the
                // caption data is consulted only when neither panel holds the name.
                return toCp1251(captionOf(control));
            }
        }
        // A control the panels do not hold (yet) reads from the caption data they use.
        const char* caption = PanelCaption(controlName);
        return caption ? cp(caption) : QByteArray();
    });
}

void TAForm1::FormCreate()
{
    ui->Gauge1->setFixedWidth(0);
    // Hidden as after every document build, so that the panels keep one layout.
    ui->Gauge1->setVisible(false);
    ui->StatusPanel1->setFixedWidth(353);

    // Reads the captions of the controls, so it can run only after setupUi.
    m_phrases = BuildPhraseTable();

    PointFileListAtActsFolder();

    // ListView1 needs nothing for double-buffering: Qt paints every widget through a buffer.

    m_entries.clear();

    ui->DateEdit1->setText(shortDateText(dayNumber(Clock::current().today())));

    // Selects the second item, replacing the empty state the constructor gave this box.
    ui->ComboBox17->setCurrentIndex(1);

    ReadSettings();
    LoadDayOffCalendar();
}

void TAForm1::Timer1Timer()
{
    const QDateTime now = Clock::current().now();
    // The hour has no leading zero, while minutes and seconds do: five past nine reads 9:05:00.
    ui->StatusPanel3->setText(QStringLiteral(" Сегодня  ") + weekdayName(now.date()) +
                              QStringLiteral("  ") + shortDateText(dayNumber(now.date())) +
                              QStringLiteral(" г.  ") +
                              now.time().toString(QStringLiteral("H:mm:ss")));
    // A result a command left in the panel stays until the list changes.
    const std::size_t shown = shownEntries().size();
    // The held text is tied to the number of entries at the time. Held at 12 entries, it survives
    // the ticks while 12 are shown; once one is deleted the next tick sees 11, drops the text for
    // good and shows the count again.
    if (m_heldStatus.isEmpty() || shown != m_heldForCount) {
        m_heldStatus.clear();
        ui->StatusPanel1->setText(QStringLiteral("Неисправностей: ") + QString::number(shown));
    } else {
        ui->StatusPanel1->setText(m_heldStatus);
    }
    // The dispatcher mode decides for itself which panels are visible, so the tick must not touch
    // them.
    if (m_state.DispatcherMode) {
        return;
    }
    // The typed place is looked at on each tick instead of on each keystroke, so the panels follow
    // within half a second. Exactly one of the two is shown, and an empty field is judged by
    // PlaceIsTurnout like any other text.
    const bool turnout = PlaceIsTurnout(toCp1251(ui->Edit1->text()));
    ui->GroupBox_Str->setVisible(turnout);
    ui->GroupBox_Put->setVisible(!turnout);
}

void TAForm1::DaleeClick()
{
    if (m_state.DispatcherMode) {
        ApplyEliminatedNumbers();
    } else {
        ComposeDefects();
    }
}

void TAForm1::ExittClick()
{
    // In review mode this button only leads back to the list's normal view; outside it, it closes
    // the window.
    if (!m_state.InReviewMode) {
        if (!shownEntries().empty()) {
            // Set before close(), which calls closeEvent at once, so the close prompt already runs
            // with the flag set.
            m_state.ActHandled = true;
        }
        close();
    }
    // Also reached after close(), which returns here whether the window closed or the user
    // refused.
    LeaveReviewMode();
}

void TAForm1::ButtonLabel2Click()
{
    m_dialogs->beep(BeepKind::Asterisk);
    // Nothing is reported when the desktop cannot open the address.
    QString ignored;
    m_dialogs->openUrl(QUrl(ContactUrl()), ignored);
}

void TAForm1::O_mneClick()
{
    const QString text = EditorTitle() + QStringLiteral("\nВерсия 1.2\n\n") +
                         QStringLiteral("Составляет акты комиссионного осмотра пути и стрелочных\n"
                                        "переводов околотка, выводит их в Word и следит\n"
                                        "за устранением неисправностей.") +
                         QStringLiteral("\n\nКонтактный адрес: ") + ContactAddress();
    m_dialogs->message(QStringLiteral("О программе"), text, UserDialogs::AboutPicture);
}

void TAForm1::Vib_SkinClick()
{
    const int chosen =
        m_dialogs->chooseSkin(QStringLiteral("Выбор Скина"), SkinNames(), m_skinInUse);
    // A cancelled dialog counts as any index outside the range: the skin, the settings and the
    // Modified flag stay as they were.
    if (!IsSkinIndex(chosen)) {
        return;
    }
    m_state.SkinIndex = chosen;
    ApplySkin(chosen);
    m_state.Modified = true;
    // Written at once: leaving the program asks nothing about a skin.
    QString error;
    // A failed write does not take the skin back. It stays on the window and in m_state with
    // Modified set, so a later save can still store it.
    if (!WriteChosenSkin(error)) {
        MessageBoxHelper(error + QStringLiteral(" Скин будет записан при следующем сохранении."),
                         true);
    }
}

bool TAForm1::ApplySkin(int index)
{
    if (!ApplySkinLook(index)) {
        return false;
    }
    // Recorded only after success, so m_skinInUse names the skin really on screen even when
    // SkinIndex holds an unusable value.
    m_skinInUse = index;
    return true;
}

void TAForm1::MessageBoxHelper(const QString& text, bool warning)
{
    m_dialogs->beep(warning ? BeepKind::Exclamation : BeepKind::Asterisk);
    const QString blanks(15, QLatin1Char(' '));
    m_dialogs->message(QStringLiteral("Внимание"), blanks + text + blanks,
                       UserDialogs::WarningPicture);
}

void TAForm1::MessageBoxHelper(const QByteArray& cp1251Text, bool warning)
{
    MessageBoxHelper(fromCp1251(cp1251Text), warning);
}

namespace {
void enableAll(const QList<QWidget*>& widgets, bool enabled)
{
    for (QWidget* widget : widgets) {
        widget->setEnabled(enabled);
    }
}
} // namespace

void TAForm1::EnableHeaderRows(bool enabled)
{
    enableAll({ui->Label_Date, ui->DateEdit1, ui->Label_SectionNo, ui->ComboBoxNO,
               ui->Label_Station, ui->ComboBox2, ui->Label_Foreman, ui->Edit6, ui->Label_Chairman,
               ui->Edit4, ui->Edit5, ui->ComboBox7, ui->Edit7, ui->ComboBox8, ui->Edit8},
              enabled);
}

void TAForm1::EnablePlaceGroup(bool enabled)
{
    enableAll({ui->Label_Place, ui->Edit1, ui->Label_Or, ui->SpinEdit1, ui->Label_Km, ui->ComboBox4,
               ui->Label_Pk1, ui->Label_PkDash, ui->ComboBox41, ui->Label_Pk2,
               ui->Label_Responsible, ui->ComboBox17},
              enabled);
}

void TAForm1::EnableExtraDefectGroup(bool enabled)
{
    enableAll({ui->Label_Dop1, ui->Label_Dop2, ui->ComboBox_Dop, ui->Label_Term1, ui->Label_Term2,
               ui->ComboBox_DD},
              enabled);
}

ActHeader TAForm1::CurrentHeader() const
{
    ActHeader header;
    // The masked date keeps its blanks and dots, "  .  .    " when nothing is typed.
    header.InspectionDate = toCp1251(ui->DateEdit1->displayText());
    // currentText gives what stands in the box's edit field, so typed text that is not in the list
    // is taken too.
    header.SectionNo = toCp1251(ui->ComboBoxNO->currentText());
    header.Station = toCp1251(ui->ComboBox2->currentText());
    header.ForemanName = toCp1251(ui->Edit6->text());
    header.ChairmanName = toCp1251(ui->Edit4->text());
    header.ChairmanPost = toCp1251(ui->Edit5->text());
    header.Member1Name = toCp1251(ui->ComboBox7->currentText());
    header.Member1Post = toCp1251(ui->Edit7->text());
    header.Member2Name = toCp1251(ui->ComboBox8->currentText());
    header.Member2Post = toCp1251(ui->Edit8->text());
    return header;
}

void TAForm1::ShowHeader(const ActHeader& header)
{
    ui->DateEdit1->setText(fromCp1251(header.InspectionDate));
    // setEditText shows a text whether or not the list holds it, and leaves the list unchanged.
    // The pairs of control and field here must match those in CurrentHeader, or a header shown and
    // read back would come out with fields swapped.
    ui->ComboBoxNO->setEditText(fromCp1251(header.SectionNo));
    ui->ComboBox2->setEditText(fromCp1251(header.Station));
    ui->Edit6->setText(fromCp1251(header.ForemanName));
    ui->Edit4->setText(fromCp1251(header.ChairmanName));
    ui->Edit5->setText(fromCp1251(header.ChairmanPost));
    ui->ComboBox7->setEditText(fromCp1251(header.Member1Name));
    ui->Edit7->setText(fromCp1251(header.Member1Post));
    ui->ComboBox8->setEditText(fromCp1251(header.Member2Name));
    ui->Edit8->setText(fromCp1251(header.Member2Post));
}

void TAForm1::closeEvent(QCloseEvent* event)
{
    // Closing is the default: FormCloseQuery only ever needs to clear the flag to keep the window
    // open.
    bool canClose = true;
    // A close prompt that fails keeps the window open.
    if (!RunHandler([this, &canClose] { FormCloseQuery(canClose); })) {
        canClose = false;
    }
    if (canClose) {
        // No tick is wanted once the window has agreed to close. After a refusal the timer runs
        // on.
        Timer1->stop();
        event->accept();
    } else {
        event->ignore();
    }
}

void TAForm1::showEvent(QShowEvent* event)
{
    // Only the first showing centres the window; later ones leave it where the user moved it.
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* desktop = screen()) {
            const QRect area = desktop->availableGeometry();
            // On a free area of 1920 x 1040 at the origin the centre is (959, 519); less half of
            // 872 x 684, the window goes to (523, 177). Using the available area keeps the taskbar
            // out of the sum.
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QMainWindow::showEvent(event);
}

} // namespace dorvant
