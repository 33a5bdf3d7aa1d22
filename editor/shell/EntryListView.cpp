/*
 * Turns left-button events into signals without arguments, on a row or on empty space; other
 * buttons get only the view's own handling.
 */
#include "editor/shell/EntryListView.h"

#include <QMouseEvent>

namespace dorvant {

void EntryListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}

void EntryListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
    QTableView::mouseDoubleClickEvent(event);
}

} // namespace dorvant
