// Photos of 12 megapixels: attaching 20 of them, and the act document with 100.
#include "bench/BenchActs.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActPhotos.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/PhotoPictures.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace dorvant;

namespace {

// A camera-like picture: smooth shades with fine detail, so that it compresses as a photo.
QStringList cameraPhotos(const QTemporaryDir& dir, int count)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(12);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = static_cast<int>(random.bounded(24));
            line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255, (x + y) / 28 & 255);
        }
    }
    const QString first = dir.filePath(QStringLiteral("DSC_0001.jpg"));
    image.save(first, "jpeg", 92);
    QStringList files{first};
    for (int i = 2; i <= count; ++i) {
        const QString name =
            dir.filePath(QStringLiteral("DSC_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QFile::copy(first, name);
        files << name;
    }
    return files;
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What "Фото…" does with 20 photos: each checked to be a picture, then copied and indexed.
void Attach20Photos(benchmark::State& state)
{
    QTemporaryDir sources;
    const QStringList files = cameraPhotos(sources, 20);
    const EntryList entries = bench::documentEntries(10);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString act = dir.filePath(QStringLiteral("ПД-3 12.03.2008.cod"));
        state.ResumeTiming();
        QString problem;
        for (const QString& file : files) {
            if (!CheckPicture(file, problem)) {
                state.SkipWithError("not a picture");
            }
        }
        if (!AttachPhotos(act, entries, 3, files, false, problem)) {
            state.SkipWithError("not attached");
        }
    }
    state.counters["MB"] = QFileInfo(files.front()).size() * 20 / 1e6;
}
BENCHMARK(Attach20Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One photo as the document takes it: decoded scaled, turned, re-encoded.
void PrepareOnePhoto(benchmark::State& state)
{
    QTemporaryDir dir;
    const QStringList files = cameraPhotos(dir, 1);
    for (auto _ : state) {
        QString problem;
        benchmark::DoNotOptimize(PreparePhoto(files.front(), 260, 240, problem));
    }
}
BENCHMARK(PrepareOnePhoto)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The act document with 100 photos (one per defect), read and scaled one at a time.
void ActDocumentWith100Photos(benchmark::State& state)
{
    QTemporaryDir dir;
    const QStringList files = cameraPhotos(dir, 1);
    const QString act = dir.filePath(QStringLiteral("ПД-3 12.03.2008.cod"));
    const EntryList entries = bench::documentEntries(100);
    QString error;
    for (int i = 0; i < 100; ++i) {
        AttachPhotos(act, entries, i, files, i % 2 == 1, error);
    }
    const PhotoAppendix photos = PhotoAppendixOf(act, entries);
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const QString path = dir.filePath(QStringLiteral("ПД-3 12.03.2008.doc"));
    NoProgress progress;
    for (auto _ : state) {
        WordApp app;
        const ActDocumentResult r = WriteActDocument(app, bench::documentHeader(), entries, phrases,
                                                     path, false, progress, {}, &photos);
        if (r.outcome != ActDocumentOutcome::Built) {
            state.SkipWithError("document not written");
        }
    }
    state.counters["docMB"] = QFileInfo(path).size() / 1e6;
    state.counters["peakMB"] = peakKilobytes() / 1024.0;
}
BENCHMARK(ActDocumentWith100Photos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

// The photo pages are measured in the fonts they are drawn in, as by the editor.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
