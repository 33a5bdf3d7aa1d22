/*
 * Edits a copy of the calendar of days off and hands it to the save callback; cancelling leaves
 * the caller's calendar as it was. The buttons change two sets of dates, the listed days off and
 * the worked weekends. After each change the same three steps follow: the list is rebuilt, the
 * shown month is repainted and the label and buttons are set for the selected date. Selecting a
 * date or turning the page runs only the step it needs, and picking a row in the list selects its
 * date in the calendar.
 */
#include "editor/shell/CalendarDialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvant {

namespace {

bool isWeekend(const QDate& date)
{
    // Qt numbers the days from Monday as 1, so 6 and 7 are Saturday and Sunday.
    return date.dayOfWeek() >= 6;
}

} // namespace

CalendarDialog::CalendarDialog(const DayOffCalendar& calendar, const QDate& today,
                               std::function<bool(const DayOffCalendar&)> save, QWidget* parent)
    : QDialog(parent), m_calendar(calendar), m_save(std::move(save))
{
    setObjectName(QStringLiteral("CalendarDialog"));
    setWindowTitle(QStringLiteral("Календарь выходных дней"));

    m_days = new QCalendarWidget(this);
    m_days->setObjectName(QStringLiteral("Calendar1"));
    m_days->setFirstDayOfWeek(Qt::Monday);
    m_days->setGridVisible(true);
    m_days->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_days->setSelectedDate(today);
    // Weekends are painted by the calendar of days off, not by the widget's own rule.
    m_days->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    m_days->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("DayState"));
    m_dayOff = new QPushButton(QStringLiteral("Выходной"), this);
    m_dayOff->setObjectName(QStringLiteral("DayOffButton"));
    m_working = new QPushButton(QStringLiteral("Рабочий день"), this);
    m_working->setObjectName(QStringLiteral("WorkingButton"));
    // Wide enough for the longer caption, so the calendar does not shift when it changes.
    for (QPushButton* b : {m_dayOff, m_working}) {
        b->setMinimumWidth(
            b->fontMetrics().horizontalAdvance(QStringLiteral("Убрать рабочий день")) + 24);
    }
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("DaysList"));
    m_remove = new QPushButton(QStringLiteral("Удалить из списка"), this);
    m_remove->setObjectName(QStringLiteral("RemoveButton"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton =
        buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("SaveButton"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));

    auto* hint = new QLabel(QStringLiteral("Красным отмечены нерабочие дни: выходные, праздники "
                                           "и дни из списка. Сроки устранения переносятся с них "
                                           "на следующий рабочий день."),
                            this);
    hint->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_days, 0, 0, 1, 2);
    grid->addWidget(m_list, 0, 2, 2, 1);
    grid->addWidget(m_state, 1, 0, 1, 2);
    grid->addWidget(m_dayOff, 2, 0);
    grid->addWidget(m_working, 2, 1);
    grid->addWidget(m_remove, 2, 2);
    grid->addWidget(hint, 3, 0, 1, 3);
    grid->addWidget(buttons, 4, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    // Connected only now, when all the widgets exist: selecting today above would otherwise have
    // run showSelection while the label and the buttons were still null. The first state is set by
    // the three calls at the end.
    connect(m_days, &QCalendarWidget::selectionChanged, this, &CalendarDialog::showSelection);
    connect(m_days, &QCalendarWidget::currentPageChanged, this, &CalendarDialog::paintMonth);
    connect(m_dayOff, &QPushButton::clicked, this, &CalendarDialog::toggleDayOff);
    connect(m_working, &QPushButton::clicked, this, &CalendarDialog::toggleWorkingWeekend);
    connect(m_remove, &QPushButton::clicked, this, &CalendarDialog::removeListed);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) {
            m_days->setSelectedDate(m_list->item(row)->data(Qt::UserRole).toDate());
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CalendarDialog::saveAndClose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    fillList();
    paintMonth();
    showSelection();
}

void CalendarDialog::toggleDayOff()
{
    const DayNumber day = dayNumber(m_days->selectedDate());
    // The result of remove tells whether the date was listed, so one call both tests and undoes.
    // Otherwise the date leaves the other set before it is inserted, so that it never stands in
    // both. A Saturday declared worked thus becomes a listed day off at the first press, and at
    // the second it is in neither set and follows the general rule again.
    if (!m_calendar.daysOff.remove(day)) {
        m_calendar.workingWeekends.remove(day);
        m_calendar.daysOff.insert(day);
    }
    fillList();
    paintMonth();
    showSelection();
}

void CalendarDialog::toggleWorkingWeekend()
{
    const DayNumber day = dayNumber(m_days->selectedDate());
    if (!m_calendar.workingWeekends.remove(day)) {
        // A date declared worked can no longer be a listed day off.
        m_calendar.daysOff.remove(day);
        m_calendar.workingWeekends.insert(day);
    }
    fillList();
    paintMonth();
    showSelection();
}

void CalendarDialog::removeListed()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item) {
        return;
    }
    // The date comes from the row, not from the calendar's selection, which may have moved on
    // since the row was picked. It is taken as a value before fillList deletes the items. Removing
    // it from both sets saves asking which one held it.
    const DayNumber day = dayNumber(item->data(Qt::UserRole).toDate());
    m_calendar.daysOff.remove(day);
    m_calendar.workingWeekends.remove(day);
    fillList();
    paintMonth();
    showSelection();
}

void CalendarDialog::saveAndClose()
{
    // After a failed save the dialog stays open with the edits still in m_calendar, so the user
    // can try again.
    if (m_save(m_calendar)) {
        accept();
    }
}

void CalendarDialog::showSelection()
{
    const QDate date = m_days->selectedDate();
    const DayNumber day = dayNumber(date);
    const bool off = IsDayOff(m_calendar, day);
    m_state->setText(shortDateText(day) + (off ? QStringLiteral(" — нерабочий день")
                                               : QStringLiteral(" — рабочий день")));
    // The captions follow the sets, not the day's state: an unlisted Sunday reads as a day off
    // above, yet the button still offers to add it, because there is no entry to take away.
    m_dayOff->setText(m_calendar.daysOff.contains(day) ? QStringLiteral("Убрать выходной")
                                                       : QStringLiteral("Выходной"));
    m_working->setText(m_calendar.workingWeekends.contains(day)
                           ? QStringLiteral("Убрать рабочий день")
                           : QStringLiteral("Рабочий день"));
    // Only a Saturday or a Sunday can be declared worked.
    m_working->setEnabled(isWeekend(date));
    // Rebuilding the list drops its current row, which is why the callers run fillList before
    // this: the button then goes grey until a row is picked again.
    m_remove->setEnabled(m_list->currentItem() != nullptr);
}

void CalendarDialog::paintMonth()
{
    // The dates painted run from 7 days before the first of the month to 44 days after it, more
    // than the page shows. For May that is 24 April to 14 June.
    const QDate first(m_days->yearShown(), m_days->monthShown(), 1);
    QTextCharFormat offFormat;
    offFormat.setForeground(Qt::red);
    QTextCharFormat listedFormat = offFormat;
    listedFormat.setFontWeight(QFont::Bold);
    QTextCharFormat workedFormat;
    workedFormat.setFontWeight(QFont::Bold);
    workedFormat.setBackground(QColor(0xd8, 0xf0, 0xd8));
    // The widget shows up to six weeks around the month.
    for (QDate date = first.addDays(-7); date <= first.addDays(44); date = date.addDays(1)) {
        const DayNumber day = dayNumber(date);
        // The order of the tests decides the look. Worked weekends come first, and listed days off
        // come before the general test, which would paint them without the bold type.
        if (m_calendar.workingWeekends.contains(day)) {
            m_days->setDateTextFormat(date, workedFormat);
        } else if (m_calendar.daysOff.contains(day)) {
            m_days->setDateTextFormat(date, listedFormat);
        } else if (IsDayOff(m_calendar, day)) {
            m_days->setDateTextFormat(date, offFormat);
        } else {
            // Unmarked dates are reset too, or a date just taken off the list would keep its old
            // colours.
            m_days->setDateTextFormat(date, QTextCharFormat());
        }
    }
}

void CalendarDialog::fillList()
{
    QList<DayNumber> days(m_calendar.daysOff.begin(), m_calendar.daysOff.end());
    days += QList<DayNumber>(m_calendar.workingWeekends.begin(), m_calendar.workingWeekends.end());
    // Both sets share one list, sorted so that days off and worked weekends stand together in date
    // order.
    std::sort(days.begin(), days.end());
    // Keeps currentRowChanged from moving the calendar's selection while the rows are replaced.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const DayNumber day : days) {
        const bool worked = m_calendar.workingWeekends.contains(day);
        auto* item =
            new QListWidgetItem(shortDateText(day) + (worked ? QStringLiteral("  рабочий день")
                                                             : QStringLiteral("  выходной")),
                                m_list);
        // The row carries its date as data, so nobody has to read it back from the caption.
        item->setData(Qt::UserRole, dateOf(day));
    }
}

} // namespace dorvant
