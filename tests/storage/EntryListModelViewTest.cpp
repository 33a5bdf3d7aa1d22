/*
 * Shows a QTableView over 100,000 entries and uses the model's count of built texts to prove that
 * the work follows the size of the window and not the length of the list. The count is checked
 * once after the first display and again after a jump to the end.
 */
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryListModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dorvant;

// A view over a long list asks only for the rows it shows.
TEST(EntryListModelView, BuildsOnlyTheRowsOnScreen)
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are
    // declared before it and outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    constexpr int Count = 100000;
    EntryList entries(Count);
    for (int i = 0; i < Count; ++i) {
        entries[static_cast<std::size_t>(i)].Station = QByteArray::number(i);
        entries[static_cast<std::size_t>(i)].Deadline = 39519;
    }
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    EntryListModel model(entries, phrases, [] { return QByteArray("12.03.2008"); });
    QTableView view;
    view.setModel(&model);
    view.resize(800, 400);
    view.show();
    model.SetRowCount(Count);
    QApplication::processEvents();

    // The two extra rows stand for those cut off at the top and bottom. With rows of 30 pixels in
    // a viewport of 370, this gives 12 + 2 = 14 rows, or 84 texts for six columns.
    const int visibleRows =
        view.viewport()->height() / view.verticalHeader()->defaultSectionSize() + 2;
    const qint64 perScreen = qint64(visibleRows) * EntryListModel::ColumnCount;
    // Without this check a view that painted nothing would pass the upper limit.
    EXPECT_GT(model.textsBuilt(), 0);
    EXPECT_LE(model.textsBuilt(), 3 * perScreen);

    view.scrollToBottom();
    QApplication::processEvents();
    // The limit covers both screens together, three times the texts of each, which leaves room for
    // repeated requests.
    EXPECT_LE(model.textsBuilt(), 6 * perScreen);
    EXPECT_EQ(view.indexAt(QPoint(5, view.viewport()->height() - 5)).row(), Count - 1);
}
