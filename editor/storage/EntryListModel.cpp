/*
 * Feeds a Qt table view with cell texts built on request from the current list, and holds the
 * rules for deleting, sorting and making an entry due today. The model learns of changes only
 * through SetRowCount and Repaint, so whoever changes the list must call one of them afterwards.
 * The command functions change the list alone and know nothing of the model.
 */
#include "editor/storage/EntryListModel.h"

#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/storage/EntryRules.h"
#include "editor/storage/StationCollator.h"

namespace dorvant {

namespace {

// Indexed by EntryListModel::Column, so the rows must keep the order of that enum.
const EntryListColumn Columns[EntryListModel::ColumnCount] = {
    {"№", Qt::AlignLeft | Qt::AlignVCenter, 25, 20, 40},
    {"Станция / Перегон", Qt::AlignCenter, 150, 0, 0},
    {"Выявленные недостатки", Qt::AlignLeft | Qt::AlignVCenter, 365, 200, 600},
    {"Срок устранения", Qt::AlignCenter, 95, 50, 140},
    {"Ответственный", Qt::AlignCenter, 80, 50, 150},
    {"Дата устранения", Qt::AlignCenter, 110, 100, 150},
};

} // namespace

const EntryListColumn& EntryListModel::column(int index)
{
    return Columns[index];
}

// The lambda holds a reference, so the list must outlive the model; changes to its contents are
// seen at the next request.
EntryListModel::EntryListModel(const EntryList& entries, const PhraseTable& phrases,
                               InspectionText inspection, QObject* parent)
    : EntryListModel([&entries] { return EntryView(entries); }, phrases, std::move(inspection),
                     parent)
{
}

EntryListModel::EntryListModel(EntrySource entries, const PhraseTable& phrases,
                               InspectionText inspection, QObject* parent)
    : QAbstractTableModel(parent), m_entries(std::move(entries)), m_phrases(phrases),
      m_inspection(std::move(inspection))
{
}

// Rows are added or removed at the end, whichever entry really went: from 5 to 3 removes rows 3
// and 4, and the repaint then shows the shifted entries in the rest. The count must change between
// the begin and end calls, as Qt requires.
void EntryListModel::SetRowCount(int count)
{
    count = std::max(count, 0);
    if (count > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, count - 1);
        m_rowCount = count;
        endInsertRows();
    } else if (count < m_rowCount) {
        beginRemoveRows(QModelIndex(), count, m_rowCount - 1);
        m_rowCount = count;
        endRemoveRows();
    }
    Repaint();
}

void EntryListModel::Repaint()
{
    // With no rows there is no valid index to build the range from.
    if (m_rowCount > 0) {
        emit dataChanged(index(0, 0), index(m_rowCount - 1, ColumnCount - 1), {Qt::DisplayRole});
    }
}

void EntryListModel::CacheHint(int first, int last)
{
    m_hintFirst = first;
    m_hintLast = last;
}

std::optional<QByteArray> EntryListModel::cellText(int row, int column) const
{
    const EntryView entries = m_entries();
    // Checked against the list itself, not m_rowCount, because the list may have shrunk before
    // SetRowCount is told.
    if (row < 0 || row >= static_cast<int>(entries.size())) {
        return std::nullopt;
    }
    // A negative first row means no hint, so CacheHint(-1, -1) opens all rows again.
    if (m_hintFirst >= 0 && (row < m_hintFirst || row > m_hintLast)) {
        return std::nullopt;
    }
    ++m_textsBuilt;
    // The entry may live in m_scratch, which the next request overwrites, so the reference must
    // not be kept.
    const DefectEntry& entry = entries.read(static_cast<std::size_t>(row), m_scratch);
    switch (column) {
    case NumberColumn:
        return QByteArray::number(row + 1);
    case StationColumn:
        return entry.Station.text();
    case DefectColumn:
        return DefectText(entry, m_phrases);
    case DeadlineColumn:
        // The inspection date is parsed for this column alone, so an invalid one leaves the other
        // columns readable. Calling an empty std::function would throw, hence the test.
        return DeadlineText(entry, parseShortDate(m_inspection ? m_inspection() : QByteArray()));
    case ResponsibleColumn:
        return ResponsibleLabel(entry);
    case EliminationColumn:
        return EliminationText(entry);
    default:
        return std::nullopt;
    }
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int EntryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() < 0 || index.column() >= ColumnCount) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Columns[index.column()].alignment);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    // The exception must not leave data(), as Qt does not support exceptions passing through its
    // event handling.
    try {
        const std::optional<QByteArray> text = cellText(index.row(), index.column());
        if (!text) {
            return {};
        }
        if (index.column() == DeadlineColumn) {
            // A deadline that could be built forgets the last report, so the same bad text is
            // reported again if it comes back after a correction.
            m_reportedInvalidDate.clear();
        }
        return fromCp1251(*text);
    } catch (const InvalidDateError& error) {
        // A paint cannot show a message box; the owner reports it once, outside the paint.
        if (m_reportedInvalidDate != error.offendingText()) {
            m_reportedInvalidDate = error.offendingText();
            emit inspectionDateInvalid(error.offendingText());
        }
        return {};
    }
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        // The base class numbers the vertical header from 1.
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return QString::fromUtf8(Columns[section].header);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Columns[section].alignment);
    }
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Of 3 entries, removing row 1 returns 1 (the entry that moved up), removing row 2 returns 1, and
// removing a sole entry returns -1. Setting EntriesChanged is left to the caller.
std::optional<int> RemoveEntryAt(EntryList& entries, int selectedRow)
{
    const int count = static_cast<int>(entries.size());
    if (count == 0 || selectedRow < 0 || selectedRow >= count) {
        return std::nullopt;
    }
    entries.erase(entries.begin() + selectedRow);
    if (entries.empty()) {
        return -1;
    }
    return selectedRow == count - 1 ? selectedRow - 1 : selectedRow;
}

// A click on the current column turns the direction round, one on another column starts ascending.
// As SortColumn starts at 1, the station column, the first click there in a fresh state sorts with
// SortDescending true.
HeaderClickResult ColumnHeaderClick(EntryList& entries, DocumentState& state, int column)
{
    if (entries.empty() || state.OrderLocked) {
        return HeaderClickResult::Ignored;
    }
    if (column == state.SortColumn) {
        state.SortDescending = !state.SortDescending;
    } else {
        state.SortDescending = false;
    }
    state.SortColumn = static_cast<quint8>(column);
    // Other columns only record the click; the entries keep their order and so their numbers.
    if (column != EntryListModel::StationColumn) {
        return HeaderClickResult::StateChanged;
    }
    SortEntriesByStation(entries, state.SortDescending);
    state.EntriesChanged = true;
    return HeaderClickResult::Sorted;
}

namespace {

bool mayMakeImmediate(std::size_t size, int row, DayNumber inspection, DayNumber today)
{
    // The fourth day is included: with inspection 45000, today 45004 passes and 45005 does not.
    return today <= inspection + 4 && row >= 0 && row < static_cast<int>(size);
}

} // namespace

bool MakeEntryImmediate(EntryList& entries, int row, DayNumber inspection, DayNumber today)
{
    if (!mayMakeImmediate(entries.size(), row, inspection, today)) {
        return false;
    }
    entries[static_cast<std::size_t>(row)].Deadline = today;
    return true;
}

bool MakeEntryImmediate(CompactEntryList& entries, int row, DayNumber inspection, DayNumber today)
{
    if (!mayMakeImmediate(entries.size(), row, inspection, today)) {
        return false;
    }
    // Written straight into the record, since at() and read() give only copies.
    entries.setDeadline(static_cast<std::size_t>(row), today);
    return true;
}

} // namespace dorvant
