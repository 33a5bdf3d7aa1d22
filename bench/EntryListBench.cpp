/*
 * Times a table view over an EntryListModel while a list is entered and paged through to its end.
 * Entries, model and view are made outside the timed loop; each iteration resets the row count,
 * paints the first screen and steps the scroll bar page by page. Resident memory is sampled before
 * and after the paging to report its growth. The view is a widget, so main creates the
 * QApplication before running the benchmarks.
 */
#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryListModel.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

using namespace dorvant;

namespace {

EntryList makeEntries(int count)
{
    EntryList entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        DefectEntry entry;
        entry.Place = cp("Стр.") + QByteArray::number(i % 150 + 1);
        entry.PhraseCode = static_cast<quint8>(i % 122);
        entry.FreeText = QByteArray("1530.");
        entry.Deadline = 39520 + i % 40;
        entry.ResponsibleIndex = static_cast<quint8>(i % 5);
        entry.Station = cp("Луговая");
        entry.SectionNo = QByteArray("3");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The second field of statm counts resident pages, taken here as 4 KiB each: 2500 pages give
// 10000. The result is 0 when the file cannot be opened or has fewer than two fields.
qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : 0;
}

// Entering the list display and paging from the first row to the last, as the user does
// with Page Down: rows are built only as they are painted.
void EnterAndScroll(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const EntryList entries = makeEntries(count);
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    EntryListModel model(entries, phrases, [] { return QByteArray("12.03.2008"); });
    QTableView view;
    view.verticalHeader()->hide();
    view.setModel(&model);
    view.resize(855, 440);
    view.show();
    QApplication::processEvents();
    qint64 pages = 0;
    qint64 grown = 0;
    for (auto _ : state) {
        model.SetRowCount(0);
        model.SetRowCount(count);
        QApplication::processEvents(); // lets the view lay out its scroll range
        view.scrollToTop();
        view.viewport()->repaint();
        // Sampled after the first paint, so that one-time costs of showing the view stay out of
        // the growth.
        const qint64 firstScreen = residentKiB();
        QScrollBar* bar = view.verticalScrollBar();
        // setValue() clamps to the maximum, so the last, shorter step still ends the loop.
        // repaint() draws at once; queued updates could be merged and pages skipped.
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            view.viewport()->repaint();
            ++pages;
        }
        grown += residentKiB() - firstScreen;
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    state.counters["texts"] =
        benchmark::Counter(double(model.textsBuilt()), benchmark::Counter::kAvgIterations);
    // Memory taken while every row was shown once: it does not grow with the row count.
    state.counters["grown_KiB"] =
        benchmark::Counter(double(grown), benchmark::Counter::kAvgIterations);
}
BENCHMARK(EnterAndScroll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, which loads the platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
