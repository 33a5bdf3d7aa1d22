// Photos on their way to the directorate, as processes: the first sync of N photos of 12
// megapixels beside `dorvant-cli document` preparing the same pictures (20 to an act), the
// sync again with nothing changed, and an act's page with 20 thumbnails from dorvant-server.
//   build/bench/bench_photo_sync                       (N = 40)
//   DORVANT_BENCH_PHOTOS=2000 build/bench/bench_photo_sync
#include "bench/BenchActs.h"
#include "bench/CliProcess.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActPhotos.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/WebClient.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace dorvant;

namespace {

constexpr int kPerAct = 20;

int photoCount()
{
    const int asked = qEnvironmentVariableIntValue("DORVANT_BENCH_PHOTOS");
    return asked >= kPerAct ? asked : 40;
}

// A unit whose acts hold N distinct camera-like photos of 12 megapixels, 20 to an act.
struct PhotoUnit
{
    QTemporaryDir dir;
    QString folder;
    QStringList acts;

    PhotoUnit()
    {
        folder = dir.filePath(QStringLiteral("ПЧ-1"));
        QDir().mkpath(folder);
        QImage image(4000, 3000, QImage::Format_RGB32);
        QRandomGenerator random(12);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int noise = static_cast<int>(random.bounded(24));
                line[x] = qRgb((x / 16 + noise) & 255, (y / 12 + noise) & 255, (x + y) / 28 & 255);
            }
        }
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "jpeg", 92);
        }
        const EntryList entries = bench::documentEntries(kPerAct);
        const QString sources = dir.filePath(QStringLiteral("sources"));
        QDir().mkpath(sources);
        int made = 0;
        for (int a = 0; made < photoCount(); ++a) {
            const QString act = folder + QStringLiteral("/ПД-3 %1.cod").arg(a, 5, 10, QChar(u'0'));
            QString error;
            SaveActFile(act, bench::documentHeader(), entries, error);
            acts << act;
            for (int i = 0; i < kPerAct && made < photoCount(); ++i, ++made) {
                // Bytes after the picture's end make each file a picture of its own (its
                // own digest) that decodes at the same cost.
                const QString file = sources + QStringLiteral("/DSC_%1.jpg").arg(made);
                QFile out(file);
                out.open(QIODevice::WriteOnly);
                out.write(jpeg + QByteArray::number(made));
                out.close();
                AttachPhotos(act, entries, i, {file}, i % 2 == 1, error);
                QFile::remove(file);
            }
        }
    }
};

PhotoUnit& unit()
{
    static PhotoUnit made;
    return made;
}

QString database()
{
    return unit().dir.filePath(QStringLiteral("acts.sqlite"));
}

void removeDatabase()
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile::remove(database() + QLatin1String(suffix));
    }
}

// The first sync of every photo, beside `document` of every act: the same pictures
// decoded, scaled and encoded by both (the sync adds a thumbnail each and stores them).
void FirstSyncBesideDocument(benchmark::State& state)
{
    PhotoUnit& photos = unit();
    for (auto _ : state) {
        double documents = 0;
        double documentsCpu = 0;
        for (const QString& act : photos.acts) {
            const CliProcessRun run =
                runCliProcess({QStringLiteral("document"), act, QStringLiteral("-o"),
                               photos.dir.filePath(QStringLiteral("act.doc"))});
            if (!run.ok) {
                state.SkipWithError("document failed");
                return;
            }
            documents += run.seconds;
            documentsCpu += run.cpuSeconds;
        }
        removeDatabase();
        const CliProcessRun sync = runCliProcess(
            {QStringLiteral("sync"), QStringLiteral("--db"), database(), photos.folder});
        if (!sync.ok) {
            state.SkipWithError("sync failed");
            return;
        }
        state.SetIterationTime(sync.seconds);
        state.counters["photos"] = photoCount();
        state.counters["document_s"] = documents;
        state.counters["document_cpu_s"] = documentsCpu;
        state.counters["sync_cpu_s"] = sync.cpuSeconds;
        state.counters["sync_peak_MiB"] = double(sync.peakKiB) / 1024;
        state.counters["ratio"] = sync.seconds / documents;
    }
}
BENCHMARK(FirstSyncBesideDocument)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Nothing changed: each photo folder is listed and compared, no picture is read.
void SyncUnchanged(benchmark::State& state)
{
    PhotoUnit& photos = unit();
    if (!QFile::exists(database())) {
        runCliProcess({QStringLiteral("sync"), QStringLiteral("--db"), database(), photos.folder});
    }
    benchmarkCli(state,
                 {QStringLiteral("sync"), QStringLiteral("--db"), database(), photos.folder});
}
BENCHMARK(SyncUnchanged)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// An act's page with its 20 thumbnails, and the thumbnails as a browser then asks for them.
void ActPageWith20Thumbnails(benchmark::State& state)
{
    PhotoUnit& photos = unit();
    if (!QFile::exists(database())) {
        runCliProcess({QStringLiteral("sync"), QStringLiteral("--db"), database(), photos.folder});
    }
    QProcess user;
    user.start(QStringLiteral(DORVANT_CLI),
               {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), database(),
                QStringLiteral("boss"), QStringLiteral("--role"), QStringLiteral("directorate")});
    user.write("пароль-дирекции\n");
    user.closeWriteChannel();
    user.waitForFinished(60000);
    ServerProcess server;
    QString error;
    if (!server.start({QStringLiteral("--db"), database()}, error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    WebClient client(server.port());
    if (client.signIn("boss", "пароль-дирекции") != 303) {
        state.SkipWithError("not signed in");
        return;
    }
    double thumbnails = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto page = client.get("/acts/1");
        const auto pageDone = std::chrono::steady_clock::now();
        if (!page || page->status != 200) {
            state.SkipWithError("no page");
            return;
        }
        int shown = 0;
        for (std::size_t at = page->body.find("src=\"/photos/"); at != std::string::npos;
             at = page->body.find("src=\"/photos/", at + 1)) {
            const std::size_t from = at + 5;
            auto thumb = client.get(page->body.substr(from, page->body.find('"', from) - from));
            shown += thumb && thumb->status == 200 ? 1 : 0;
        }
        if (shown != kPerAct) {
            state.SkipWithError("not 20 thumbnails");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(pageDone - start).count());
        // The access log read, so that its pipe never fills.
        QCoreApplication::processEvents();
        server.log();
        thumbnails +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - pageDone).count();
    }
    state.counters["thumbnails_ms"] =
        benchmark::Counter(thumbnails * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ActPageWith20Thumbnails)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // Pictures are made with Qt's image writers.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
