#pragma once

#include "editor/catalogue/DayOffCalendar.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QCalendarWidget;
class QLabel;
class QListWidget;
class QPushButton;

namespace dorvant {

// "Календарь": the days off on a calendar, the dates of the unit's file in a list, and the
// buttons that add and remove them. Saving is the window's job: it writes the file and says
// whether that worked; the dialog closes only then.
class CalendarDialog : public QDialog
{
    Q_OBJECT

public:
    // `save` writes the calendar and returns false (after telling the user) when it could not.
    CalendarDialog(const DayOffCalendar& calendar, const QDate& today,
                   std::function<bool(const DayOffCalendar&)> save, QWidget* parent = nullptr);

    const DayOffCalendar& calendar() const { return m_calendar; }

private:
    void toggleDayOff();
    void toggleWorkingWeekend();
    void removeListed();
    void saveAndClose();
    void showSelection();
    void paintMonth();
    void fillList();

    DayOffCalendar m_calendar;
    std::function<bool(const DayOffCalendar&)> m_save;
    QCalendarWidget* m_days = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_state = nullptr;
    QPushButton* m_dayOff = nullptr;
    QPushButton* m_working = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace dorvant
