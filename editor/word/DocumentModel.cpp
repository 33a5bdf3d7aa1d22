/*
 * Edits and searches the in-memory document: text runs in paragraphs, cells in tables, tables
 * among the blocks. Lookups hand out pointers into the document's own vectors, so adding or
 * removing blocks, rows or cells can leave them dangling. Character offsets count across runs from
 * 0, while tables, rows and columns count from 1.
 */
#include "editor/word/DocumentModel.h"

namespace dorvant {

QString Paragraph::text() const
{
    QString out;
    for (const TextRun& run : runs) {
        out += run.text;
    }
    return out;
}

int Paragraph::length() const
{
    int n = 0;
    for (const TextRun& run : runs) {
        n += static_cast<int>(run.text.size());
    }
    return n;
}

void Paragraph::insertText(int offset, const QString& text, const TextFormat& format)
{
    if (text.isEmpty()) {
        return;
    }
    // Find the run holding the offset and split it there.
    size_t at = 0;
    int pos = 0;
    // An offset on the border of two runs moves on to the right one; an offset past the end leaves
    // at behind the last run, so the text is appended.
    while (at < runs.size() && pos + runs[at].text.size() <= offset) {
        pos += static_cast<int>(runs[at].text.size());
        ++at;
    }
    // Strictly inside a run: offset 1 in "abc" leaves "a" and "bc", with at on "bc" so that the
    // new text comes between them.
    if (at < runs.size() && offset > pos) {
        TextRun tail{runs[at].text.mid(offset - pos), runs[at].format};
        runs[at].text.truncate(offset - pos);
        ++at;
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), tail);
    }
    // The left neighbour is tried first, so text inserted at a border joins the run before it when
    // both formats would do.
    if (at > 0 && runs[at - 1].format == format) {
        runs[at - 1].text += text;
    } else if (at < runs.size() && runs[at].format == format) {
        runs[at].text.prepend(text);
    } else {
        runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), TextRun{text, format});
    }
}

// Offset 2 in the runs "abc" and "de" cuts the first: "ab" stays, "c" and "de" go to the tail. A
// picture stays with the head.
Paragraph Paragraph::splitAt(int offset)
{
    Paragraph tail;
    tail.markFormat = markFormat;
    tail.alignment = alignment;
    tail.firstLineIndent = firstLineIndent;
    tail.keepWithNext = keepWithNext;
    std::vector<TextRun> head;
    int pos = 0;
    for (TextRun& run : runs) {
        const int len = static_cast<int>(run.text.size());
        if (pos + len <= offset) {
            head.push_back(run);
        } else if (pos >= offset) {
            tail.runs.push_back(run);
        } else {
            head.push_back(TextRun{run.text.left(offset - pos), run.format});
            tail.runs.push_back(TextRun{run.text.mid(offset - pos), run.format});
        }
        pos += len;
    }
    runs = std::move(head);
    return tail;
}

TableCell* Table::cell(int row, int column)
{
    // The column is checked against columnWidths, so each row must hold at least that many cells.
    if (row < 1 || row > rowCount() || column < 1 || column > columnCount()) {
        return nullptr;
    }
    return &rows[static_cast<size_t>(row - 1)].cells[static_cast<size_t>(column - 1)];
}

const TableCell* Table::cell(int row, int column) const
{
    return const_cast<Table*>(this)->cell(row, column);
}

double Table::width() const
{
    double w = 0;
    for (double c : columnWidths) {
        w += c;
    }
    return w;
}

DocumentModel::DocumentModel()
{
    // The default insertion point is offset 0 of block 0, so that block has to exist.
    blocks.emplace_back(Paragraph{});
}

int DocumentModel::tableCount() const
{
    int n = 0;
    for (const Block& b : blocks) {
        n += std::holds_alternative<Table>(b) ? 1 : 0;
    }
    return n;
}

int DocumentModel::tableBlock(int index) const
{
    int n = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Only a table advances n: with paragraph, table, paragraph, table, index 2 gives block 3.
        // Index 0 matches nothing.
        if (std::holds_alternative<Table>(blocks[i]) && ++n == index) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Table* DocumentModel::table(int index)
{
    const int b = tableBlock(index);
    return b < 0 ? nullptr : &std::get<Table>(blocks[static_cast<size_t>(b)]);
}

const Table* DocumentModel::table(int index) const
{
    return const_cast<DocumentModel*>(this)->table(index);
}

std::vector<const Paragraph*> DocumentModel::paragraphs() const
{
    std::vector<const Paragraph*> out;
    for (const Block& b : blocks) {
        if (const auto* p = std::get_if<Paragraph>(&b)) {
            out.push_back(p);
        }
    }
    return out;
}

// The pointers carry no ownership; they hold while something still shares the pictures.
std::vector<const Picture*> DocumentModel::pictures() const
{
    std::vector<const Picture*> out;
    for (const Block& block : blocks) {
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            if (p->picture) {
                out.push_back(p->picture.get());
            }
            continue;
        }
        for (const TableRow& row : std::get<Table>(block).rows) {
            for (const TableCell& cell : row.cells) {
                if (cell.picture) {
                    out.push_back(cell.picture.get());
                }
            }
        }
    }
    return out;
}

} // namespace dorvant
