/*
 * Packs rows into compressed blocks and reads them back by row and column. The builder appends
 * each row to an open buffer as its number, then a length and the bytes for each column; a full
 * buffer is compressed into a block, and finish() closes the last, possibly shorter one. The
 * reader finds a row's block by division, unpacks it and keeps views into the unpacked bytes. A
 * block does not record its column count, so the reader relies on the one the table carries.
 */
#include "server/logic/PackedTable.h"

#include <QtGlobal>

namespace dorvant::server {

namespace {

// Seven bits to a byte, lowest first, with the top bit set while more bytes follow: 300 is written
// as 0xAC 0x02.
void putNumber(QByteArray& out, quint64 value)
{
    do {
        const char low = static_cast<char>(value & 0x7f);
        value >>= 7;
        out.append(static_cast<char>(value ? low | 0x80 : low));
    } while (value);
}

// False past the end or on a number longer than 64 bits: a block is only ever read as written,
// but a fault must not read out of bounds.
bool takeNumber(const char*& at, const char* end, quint64& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < end; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            return true;
        }
    }
    return false;
}

// Zig-zag: small negative numbers stay short.
quint64 zigZag(qint64 v)
{
    // The right shift spreads the sign over all 64 bits, so -1 becomes 1, 1 becomes 2 and -2
    // becomes 3.
    return (quint64(v) << 1) ^ quint64(v >> 63);
}
qint64 unZigZag(quint64 v)
{
    return qint64(v >> 1) ^ -qint64(v & 1);
}

} // namespace

// A block holds at least one row, because the reader divides by this number.
PackedTable::Builder::Builder(int columns, int rowsPerBlock)
    : m_columns(columns), m_rowsPerBlock(std::max(1, rowsPerBlock))
{
}

void PackedTable::Builder::add(std::span<const QByteArrayView> cells, qint64 number)
{
    putNumber(m_open, zigZag(number));
    int given = 0;
    for (const QByteArrayView cell : cells) {
        // Cells beyond the column count are dropped here and missing ones are written as empty
        // below: the reader computes a cell's place and needs every row to be equally wide.
        if (given++ < m_columns) {
            putNumber(m_open, quint64(cell.size()));
            m_open.append(cell);
        }
    }
    for (; given < m_columns; ++given) {
        putNumber(m_open, 0);
    }
    ++m_rows;
    if (++m_inOpen == m_rowsPerBlock) {
        close();
    }
}

void PackedTable::Builder::close()
{
    if (m_inOpen > 0) {
        QByteArray block = qCompress(m_open);
        block.squeeze(); // room for the worst case is kept otherwise
        m_blocks.push_back(std::move(block));
        m_open.clear();
        m_inOpen = 0;
    }
}

PackedTable PackedTable::Builder::finish()
{
    close();
    PackedTable table;
    m_blocks.shrink_to_fit();
    table.m_blocks = std::move(m_blocks);
    table.m_rows = m_rows;
    table.m_columns = m_columns;
    table.m_rowsPerBlock = m_rowsPerBlock;
    m_rows = 0;
    return table;
}

qint64 PackedTable::bytes() const
{
    qint64 total = 128 + qint64(m_blocks.capacity()) * qint64(sizeof(QByteArray));
    for (const QByteArray& block : m_blocks) {
        total += block.capacity() + 32; // the heap block's own header
    }
    return total;
}

void PackedTable::Reader::load(int row)
{
    const int block = row / m_table.m_rowsPerBlock;
    if (block == m_block) {
        return;
    }
    m_block = block;
    m_data = qUncompress(m_table.m_blocks[static_cast<std::size_t>(block)]);
    // The old views point into the bytes just replaced, so they must go before the new block is
    // parsed.
    m_cells.clear();
    m_numbers.clear();
    const char* at = m_data.constData();
    const char* const end = at + m_data.size();
    quint64 value = 0;
    while (at < end && takeNumber(at, end, value)) {
        m_numbers.push_back(unZigZag(value));
        for (int c = 0; c < m_table.m_columns; ++c) {
            quint64 size = 0;
            // A length that cannot be read or runs past the block makes this cell and the rest of
            // the row empty and ends the outer loop, so no view reaches outside m_data.
            if (!takeNumber(at, end, size) || size > quint64(end - at)) {
                size = 0;
                at = end;
            }
            m_cells.emplace_back(at, qsizetype(size));
            at += size;
        }
    }
}

QByteArrayView PackedTable::Reader::cell(int row, int column)
{
    if (row < 0 || row >= m_table.m_rows || column < 0 || column >= m_table.m_columns) {
        return {};
    }
    load(row);
    // With 50 rows to a block and 4 columns, row 120 is row 20 of block 2, and its column 3 is
    // cell 20 * 4 + 3 = 83.
    const std::size_t at =
        std::size_t(row % m_table.m_rowsPerBlock) * std::size_t(m_table.m_columns) +
        std::size_t(column);
    return at < m_cells.size() ? m_cells[at] : QByteArrayView();
}

qint64 PackedTable::Reader::number(int row)
{
    if (row < 0 || row >= m_table.m_rows) {
        return 0;
    }
    load(row);
    const auto at = std::size_t(row % m_table.m_rowsPerBlock);
    return at < m_numbers.size() ? m_numbers[at] : 0;
}

} // namespace dorvant::server
