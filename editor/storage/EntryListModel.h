#pragma once

#include "editor/storage/DefectEntry.h"
#include "editor/storage/DocumentState.h"
#include "editor/storage/EntryView.h"

#include <QAbstractTableModel>
#include <QByteArray>

#include <functional>
#include <optional>

namespace dorvant {

class PhraseTable;

// One column of the entry list: header, alignment, width in pixels with its limits
// (0 = no limit).
struct EntryListColumn
{
    const char* header; // UTF-8
    Qt::Alignment alignment;
    int width;
    int minWidth;
    int maxWidth;
};

// The entry list as the view sees it. It keeps no rows: it knows only their number
// (SetRowCount) and builds a row's texts from the EntryList when the view asks for them,
// so a row always shows its entry's current fields.
class EntryListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        NumberColumn,
        StationColumn,
        DefectColumn,
        DeadlineColumn,
        ResponsibleColumn,
        EliminationColumn,
        ColumnCount
    };
    static const EntryListColumn& column(int index);

    // The text of the header's inspection date field (Windows-1251), read at each request.
    using InspectionText = std::function<QByteArray()>;

    // The list shown, asked for at each request: the owner may show another list (held or
    // compact) and then tells the new row count.
    using EntrySource = std::function<EntryView()>;

    EntryListModel(const EntryList& entries, const PhraseTable& phrases, InspectionText inspection,
                   QObject* parent = nullptr);
    EntryListModel(EntrySource entries, const PhraseTable& phrases, InspectionText inspection,
                   QObject* parent = nullptr);

    // The owner of a change to the list tells the new number of rows; the rows kept are
    // repainted, as their numbers or entries may have changed.
    void SetRowCount(int count);
    // Repaints every row (after a sort or a change of an entry's fields).
    void Repaint();
    // The rows the view is about to paint; a request outside them sets no texts.
    void CacheHint(int first, int last);
    int cacheFirst() const { return m_hintFirst; }
    int cacheLast() const { return m_hintLast; }

    // The text of one cell (Windows-1251), or nothing when the row's texts are not set.
    // Throws InvalidDateError for the deadline column when the inspection date is invalid.
    std::optional<QByteArray> cellText(int row, int column) const;

    // How many cell texts have been built so far: the view asks only for rows it shows.
    qint64 textsBuilt() const { return m_textsBuilt; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The deadline column could not be built: the inspection date text is not a date.
    // Sent once per offending text, so that painting does not repeat the report.
    void inspectionDateInvalid(const QString& text) const;

private:
    EntrySource m_entries;
    const PhraseTable& m_phrases;
    mutable DefectEntry m_scratch; // a compact list's entry, its buffers reused
    InspectionText m_inspection;
    int m_rowCount = 0;
    int m_hintFirst = -1; // no hint yet: every row may be asked for
    int m_hintLast = -1;
    mutable qint64 m_textsBuilt = 0;
    mutable QString m_reportedInvalidDate;
};

// The list's commands as rules over the EntryList and the DocumentState; the window does
// the painting, the selection and the focus.

// "Удалить" on the selected row (-1: none). Nothing for an empty list or no selection;
// otherwise the entry is removed (the later ones are renumbered) and the row to select is
// returned: the same position, the row before when the last row went, -1 when none is left.
std::optional<int> RemoveEntryAt(EntryList& entries, int selectedRow);

// A click on column header `column`.
enum class HeaderClickResult
{
    Ignored,
    StateChanged,
    Sorted
};
HeaderClickResult ColumnHeaderClick(EntryList& entries, DocumentState& state, int column);

// The double click: an entry becomes due `today` when that is at most four days after the
// inspection. False when nothing changed (no such row, or too late).
bool MakeEntryImmediate(EntryList& entries, int row, DayNumber inspection, DayNumber today);
bool MakeEntryImmediate(CompactEntryList& entries, int row, DayNumber inspection, DayNumber today);

} // namespace dorvant
