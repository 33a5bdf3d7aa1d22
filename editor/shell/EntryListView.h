#pragma once

#include <QTableView>

namespace dorvant {

// The entry list ListView1. Its click and double click count anywhere in the list, also
// below the last row, and reach the window only after the view has done its own selecting,
// so that the window's handlers see the selection the user is left with.
class EntryListView : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

signals:
    // The left button was released in the list, after the view's own handling.
    void clicked();
    // A left double click in the list, before the view's own handling (which clears the
    // selection when it falls below the rows).
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace dorvant
