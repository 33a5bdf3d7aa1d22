// The entry list view ListView1 on Panel1 and review mode.
#include "editor/shell/TAForm1.h"

#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/EntryListView.h"
#include "editor/shell/UserDialogs.h"
#include "editor/storage/ActPhotos.h"
#include "editor/storage/EntryListModel.h"
#include "editor/storage/EntryListOps.h"
#include "ui_TAForm1.h"

#include <QEvent>
#include <QHeaderView>

namespace dorvant {

namespace {

// Runs a callback on some events of a watched object; the events go on as usual.
class EventHook : public QObject
{
public:
    EventHook(QObject* watched, QEvent::Type type, std::function<void(QEvent*)> callback)
        : QObject(watched), m_type(type), m_callback(std::move(callback))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type) {
            m_callback(event);
        }
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent*)> m_callback;
};

int selectedRow(const QTableView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace

void TAForm1::ConnectListHandlers()
{
    m_listModel =
        new EntryListModel([this] { return shownEntries(); }, m_phrases,
                           [this] { return toCp1251(ui->DateEdit1->displayText()); }, this);
    QTableView* view = ui->ListView1;
    view->setModel(m_listModel);

    // The panel lies over the composition panels: nothing of theirs may show through.
    ui->Panel1->setAutoFillBackground(true);

    QHeaderView* header = view->horizontalHeader();
    // Every header text must fit its column's given width ("Ответственный" in 80 pixels).
    QFont headerFont = view->font();
    headerFont.setPixelSize(10);
    header->setFont(headerFont);
    header->setTextElideMode(Qt::ElideNone);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(1);
    for (int c = 0; c < EntryListModel::ColumnCount; ++c) {
        header->resizeSection(c, EntryListModel::column(c).width);
    }
    // The header keeps each column within its own limits while the user drags it.
    connect(header, &QHeaderView::sectionResized, this, [header](int c, int, int size) {
        const EntryListColumn& column = EntryListModel::column(c);
        int limited = size;
        if (column.minWidth > 0 && limited < column.minWidth) {
            limited = column.minWidth;
        }
        if (column.maxWidth > 0 && limited > column.maxWidth) {
            limited = column.maxWidth;
        }
        if (limited != size) {
            header->resizeSection(c, limited);
        }
    });
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    // Before every paint the model learns which rows are on screen: the cache hint.
    new EventHook(view->viewport(), QEvent::Paint, [this, view](QEvent*) {
        const int count = m_listModel->rowCount();
        if (count == 0) {
            return;
        }
        int first = view->rowAt(0);
        int last = view->rowAt(view->viewport()->height() - 1);
        if (first < 0) {
            first = 0;
        }
        if (last < 0) {
            last = count - 1;
        }
        m_listModel->CacheHint(first, last);
    });

    // A deadline that cannot be built while painting is reported after the paint.
    connect(
        m_listModel, &EntryListModel::inspectionDateInvalid, this,
        [this](const QString& text) { m_dialogs->error(InvalidDateError(text).message()); },
        Qt::QueuedConnection);

    // Clicks anywhere in the list, also below the last row (Qt reports only clicks on rows).
    connect(ui->ListView1, &EntryListView::clicked, this, handler(&TAForm1::ListView1Click));
    connect(ui->ListView1, &EntryListView::doubleClicked, this,
            handler(&TAForm1::ListView1DblClick));
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { RunHandler([this, column] { ListView1ColumnClick(column); }); });
    connect(Udalit_L1, &QAction::triggered, this, handler(&TAForm1::Udalit_L1Click));
}

EntryView TAForm1::shownEntries() const
{
    return m_merged.empty() ? EntryView(m_entries) : EntryView(m_merged);
}

void TAForm1::ClearList()
{
    ClearEntries(m_entries, m_state);
    m_merged.clear();
    m_actDates.clear();
}

void TAForm1::Pred_SmotrClick()
{
    if (shownEntries().empty()) {
        MessageBoxHelper(QStringLiteral("Нет неисправностей."), true);
        return;
    }
    if (m_state.InReviewMode) {
        LeaveReviewMode();
    } else {
        EnterReviewMode();
    }
}

void TAForm1::EnterReviewMode()
{
    for (QWidget* button : {ui->Na_Print, ui->V_Word, ui->Dalee, ui->Dispr}) {
        button->setEnabled(false);
    }
    EnableExtraDefectGroup(false);
    EnablePlaceGroup(false);

    ui->Panel1->show();
    ui->Panel1->raise();
    m_state.InReviewMode = true;

    for (QAction* item : {ui->Dalle, ui->V_Wd, ui->N_Prt}) {
        item->setEnabled(false);
    }
    ui->GroupBox_Disp->hide();
    ui->Exitt->setText(QStringLiteral("Назад"));

    SetRowCount();
    if (m_state.SelectFirstOnShow) {
        SelectRow(0);
        m_state.SelectFirstOnShow = false;
    }
}

void TAForm1::LeaveReviewMode()
{
    for (QWidget* button : {ui->Na_Print, ui->V_Word, ui->Dalee, ui->Dispr}) {
        button->setEnabled(true);
    }
    for (QAction* item : {ui->Dalle, ui->V_Wd, ui->N_Prt}) {
        item->setEnabled(true);
    }
    ui->Panel1->hide();
    ui->Exitt->setText(QStringLiteral("Выход"));
    m_state.InReviewMode = false;

    if (m_state.DispatcherMode) {
        ui->GroupBox_Disp->show();
        ui->GroupBox_Disp->raise();
        auto* numbers = findChild<QWidget*>(QStringLiteral("Edit155"));
        if (numbers && numbers->isEnabled()) {
            numbers->setFocus();
        }
    } else {
        EnableExtraDefectGroup(true);
        EnablePlaceGroup(true);
        ui->Edit1->setFocus();
    }
}

void TAForm1::SetRowCount()
{
    m_listModel->SetRowCount(static_cast<int>(shownEntries().size()));
}

void TAForm1::SelectRow(int row)
{
    if (row < 0 || row >= m_listModel->rowCount()) {
        return;
    }
    QTableView* view = ui->ListView1;
    const QModelIndex index = m_listModel->index(row, 0);
    view->scrollTo(index, QAbstractItemView::EnsureVisible);
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    view->setFocus();
}

void TAForm1::ListView1Click()
{
    const std::size_t shown = shownEntries().size();
    if (selectedRow(ui->ListView1) < 0 && shown != 0) {
        SelectRow(static_cast<int>(shown) - 1);
    }
}

void TAForm1::ListView1DblClick()
{
    const DayNumber inspection = parseShortDate(ui->DateEdit1->displayText());
    const DayNumber today = dayNumber(Clock::current().today());
    const int row = selectedRow(ui->ListView1);
    const bool changed = m_merged.empty() ? MakeEntryImmediate(m_entries, row, inspection, today)
                                          : MakeEntryImmediate(m_merged, row, inspection, today);
    if (!changed) {
        return;
    }
    m_state.Modified = true;
    m_state.EntriesChanged = true;
    m_listModel->Repaint();
    ShowActCounts();
}

void TAForm1::ListView1ColumnClick(int column)
{
    // The merged list is always locked: its order is the order the acts were read in.
    if (shownEntries().empty() || m_state.OrderLocked) {
        return;
    }
    QTableView* view = ui->ListView1;
    // The view stays disabled only while the list is reordered, whatever happens there.
    struct Disabled
    {
        QWidget* widget;
        ~Disabled() { widget->setEnabled(true); }
    } disabled{view};
    view->setEnabled(false);
    if (ColumnHeaderClick(m_entries, m_state, column) == HeaderClickResult::Sorted) {
        m_listModel->Repaint();
    }
}

void TAForm1::Udalit_L1Click()
{
    const int row = selectedRow(ui->ListView1);
    // Pictures never stay behind unseen: the defect's own go too, or are kept as unlinked,
    // and equal defects after it keep theirs.
    const QString act = m_state.CurrentFilePath;
    if (row >= 0 && row < static_cast<int>(m_entries.size()) && !act.isEmpty() &&
        act != AnalysisSentinel) {
        const PhotoListing photos = ListPhotos(act, m_entries);
        const std::size_t own = photos.byEntry[static_cast<std::size_t>(row)].size();
        QString error;
        if (own > 0) {
            const Answer answer = dialogs().question(
                QStringLiteral("Внимание"),
                QStringLiteral("У неисправности %1 есть снимки (%2). Удалить и их?\n"
                               "«Нет» оставит их в папке снимков акта без неисправности.")
                    .arg(row + 1)
                    .arg(own));
            if (answer == Answer::Cancel) {
                return;
            }
            if (answer == Answer::Yes && !RemovePhotosOf(act, m_entries, row, error)) {
                dialogs().error(error);
                return;
            }
        }
        if (!RelinkAfterDeletion(act, m_entries, row, error)) {
            dialogs().error(error);
            return;
        }
    }
    const std::optional<int> next = RemoveEntryAt(m_entries, row);
    if (!next) {
        return;
    }
    // Not Modified, but the act on disk no longer matches the list.
    m_state.EntriesChanged = true;
    m_listModel->Repaint();
    SelectRow(*next);
    SetRowCount();
}

} // namespace dorvant
