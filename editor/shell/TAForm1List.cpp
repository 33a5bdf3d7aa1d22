// The entry list view ListView1 on Panel1 and review mode.
#include "editor/shell/TAForm1.h"

#include "ui_TAForm1.h"

#include <QHeaderView>

namespace dorvant {

void TAForm1::ConnectListHandlers()
{
    connect(ui->ListView1, &QAbstractItemView::clicked, this, handler(&TAForm1::ListView1Click));
    connect(ui->ListView1, &QAbstractItemView::doubleClicked, this,
            handler(&TAForm1::ListView1DblClick));
    connect(ui->ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunHandler([this, column] { ListView1ColumnClick(column); }); });
    connect(Udalit_L1, &QAction::triggered, this, handler(&TAForm1::Udalit_L1Click));
}

void TAForm1::Pred_SmotrClick() {}

void TAForm1::EnterReviewMode() {}

void TAForm1::LeaveReviewMode() {}

void TAForm1::SetRowCount() {}

void TAForm1::SelectRow(int) {}

void TAForm1::ListView1Click() {}

void TAForm1::ListView1DblClick() {}

void TAForm1::ListView1ColumnClick(int) {}

void TAForm1::Udalit_L1Click() {}

} // namespace dorvant
