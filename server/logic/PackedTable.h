#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <span>
#include <vector>

namespace dorvant::server {

// Rows of text cells, each with a number (the act a list's row links to), kept compressed in
// blocks of a page's rows. A unit's late list of ten thousand rows shrinks from some 1.2 MB to
// 0.2 MB, so that the lists of a hundred units stay kept, and showing a page unpacks one block.
class PackedTable
{
public:
    class Builder
    {
    public:
        Builder(int columns, int rowsPerBlock);
        // The next row, in the order the rows are shown.
        void add(std::span<const QByteArrayView> cells, qint64 number);
        PackedTable finish();

    private:
        void close();

        PackedTable* m_table;
        std::vector<QByteArray> m_blocks;
        QByteArray m_open;
        int m_inOpen = 0;
        int m_columns;
        int m_rowsPerBlock;
        int m_rows = 0;
    };

    // Reads rows, unpacking the block of the row asked for when it is not the last one read: a
    // cell's view holds until a row of another block is read.
    class Reader
    {
    public:
        explicit Reader(const PackedTable& table) : m_table(table) {}
        QByteArrayView cell(int row, int column);
        qint64 number(int row);

    private:
        void load(int row);

        const PackedTable& m_table;
        int m_block = -1;
        QByteArray m_data;
        std::vector<QByteArrayView> m_cells; // row after row
        std::vector<qint64> m_numbers;
    };

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // What the table weighs, roughly.
    qint64 bytes() const;

private:
    std::vector<QByteArray> m_blocks; // compressed
    int m_rows = 0;
    int m_columns = 0;
    int m_rowsPerBlock = 1;
};

} // namespace dorvant::server
