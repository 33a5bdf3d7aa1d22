#include "editor/word/PhotoPictures.h"

#include "editor/word/DocumentRenderer.h"

#include "common/platform/ConfinedFolder.h"
#include "common/platform/FileReading.h"
#include "editor/storage/ActPhotos.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dorvant {

namespace {

// Above any camera (phones reach 200 megapixels): a larger picture is not decoded at all.
constexpr qint64 kMaxPicturePixels = 250'000'000;
constexpr qint64 kMaxThumbnailBytes = qint64(4) << 20;

QString nameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Formats phones write that Qt may have no reader for, told by their first bytes.
QString foreignFormat(const QByteArray& head)
{
    if (head.mid(4, 4) == "ftyp") {
        const QByteArray brand = head.mid(8, 4);
        if (brand.startsWith("hei") || brand.startsWith("hev") || brand == "mif1" ||
            brand == "msf1") {
            return QStringLiteral("HEIC");
        }
        if (brand == "avif") {
            return QStringLiteral("AVIF");
        }
    }
    return {};
}

// Reads a device byte by byte through a buffer.
class ByteStream
{
public:
    explicit ByteStream(QIODevice& device) : m_device(device) {}

    int get()
    {
        if (m_at == m_buffer.size() && !refill()) {
            return -1;
        }
        return static_cast<uchar>(m_buffer[m_at++]);
    }
    bool skip(qint64 count)
    {
        while (count > 0) {
            if (m_at == m_buffer.size() && !refill()) {
                return false;
            }
            const qint64 step = std::min<qint64>(count, m_buffer.size() - m_at);
            m_at += step;
            count -= step;
        }
        return true;
    }
    // Moves to the next 0xFF byte; false at the end.
    bool toNextFF()
    {
        for (;;) {
            if (m_at == m_buffer.size() && !refill()) {
                return false;
            }
            const void* found =
                std::memchr(m_buffer.constData() + m_at, 0xFF, std::size_t(m_buffer.size() - m_at));
            if (found) {
                m_at = static_cast<const char*>(found) - m_buffer.constData();
                return true;
            }
            m_at = m_buffer.size();
        }
    }

private:
    bool refill()
    {
        m_buffer = m_device.read(1 << 16);
        m_at = 0;
        return !m_buffer.isEmpty();
    }

    QIODevice& m_device;
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

// Whether a JPEG reaches its end marker. The decoder shows a cut JPEG as a grey picture
// with a warning; its segments are walked here instead (data after the end marker, as in a
// phone's motion photo, is no damage).
bool jpegIsWhole(QIODevice& device)
{
    ByteStream bytes(device);
    if (bytes.get() != 0xFF || bytes.get() != 0xD8) {
        return false;
    }
    const auto nextMarker = [&]() {
        for (;;) {
            if (!bytes.toNextFF()) {
                return -1;
            }
            int marker = bytes.get();
            while (marker == 0xFF) {
                marker = bytes.get();
            }
            // Inside coded data: a stuffed zero byte or a restart marker.
            if (marker != 0x00 && !(marker >= 0xD0 && marker <= 0xD7)) {
                return marker;
            }
        }
    };
    for (int marker = nextMarker(); marker >= 0; marker = nextMarker()) {
        if (marker == 0xD9) {
            return true;
        }
        if (marker == 0x01) {
            continue;
        }
        const int high = bytes.get();
        const int low = bytes.get();
        if (low < 0 || ((high << 8) | low) < 2 || !bytes.skip(((high << 8) | low) - 2)) {
            return false;
        }
    }
    return false;
}

// Decodes an open picture at most `longest` pixels on the long side: the decoder scales as
// it reads. Nothing is decoded of a picture larger than the decoder may hold.
QImage readScaled(RegularFileReader& file, const QString& name, int longest, QString& problem)
{
    QFile device;
    if (!device.open(file.handle(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        problem = QStringLiteral("«%1» не читается: %2").arg(name, device.errorString());
        return {};
    }
    const QByteArray head = device.peek(16);
    if (head.startsWith("\xff\xd8") && !jpegIsWhole(device)) {
        problem = QStringLiteral("«%1» повреждён: снимок JPEG обрезан (нет его конца)").arg(name);
        return {};
    }
    device.seek(0);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        const QString format = foreignFormat(head);
        problem =
            format.isEmpty()
                ? QStringLiteral("«%1» — не рисунок или рисунок в неизвестном формате").arg(name)
                : QStringLiteral("«%1» — снимок в формате %2, который эта система не "
                                 "читает; сохраните его в JPEG (на телефоне: камера → "
                                 "форматы → «наиболее совместимый») и добавьте снова")
                      .arg(name, format);
        return {};
    }
    const QSize stored = reader.size();
    if (stored.isValid()) {
        const qint64 pixels = qint64(stored.width()) * stored.height();
        // A JPEG is decoded already reduced up to eight times on each side; any other
        // format whole, within the reader's memory limit.
        const qint64 held = reader.format() == "jpeg" ? pixels / 64 * 4 : pixels * 4;
        const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
        if (pixels > kMaxPicturePixels || (limit > 0 && held > limit)) {
            problem = QStringLiteral("«%1» слишком большой: %2 × %3 точек, больше, чем можно "
                                     "прочитать")
                          .arg(name)
                          .arg(stored.width())
                          .arg(stored.height());
            return {};
        }
        if (std::max(stored.width(), stored.height()) > longest) {
            reader.setScaledSize(stored.scaled(longest, longest, Qt::KeepAspectRatio));
        }
    }
    QImage image = reader.read();
    if (image.isNull()) {
        problem = QStringLiteral("«%1» повреждён: %2").arg(name, reader.errorString());
    }
    return image;
}

// The EXIF date of a JPEG's first bytes: when it was taken (DateTimeOriginal, then
// DateTimeDigitized), else when it was last written (DateTime).
QDate exifDate(const QByteArray& head)
{
    if (!head.startsWith("\xff\xd8")) {
        return {};
    }
    QByteArray tiff;
    for (qsizetype at = 2; at + 4 <= head.size();) {
        const uchar marker = static_cast<uchar>(head[at + 1]);
        if (static_cast<uchar>(head[at]) != 0xFF || marker == 0xDA || marker == 0xD9) {
            return {};
        }
        const int length =
            (static_cast<uchar>(head[at + 2]) << 8) | static_cast<uchar>(head[at + 3]);
        if (length < 2) {
            return {};
        }
        if (marker == 0xE1 && head.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) {
            tiff = head.mid(at + 10, length - 8);
            break;
        }
        at += 2 + length;
    }
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM")) {
        return {};
    }
    const auto number = [&](qint64 offset, int bytes) -> qint64 {
        if (offset < 0 || offset + bytes > tiff.size()) {
            return -1;
        }
        qint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uchar b = static_cast<uchar>(tiff[offset + (little ? bytes - 1 - i : i)]);
            value = (value << 8) | b;
        }
        return value;
    };
    // The entry of `tag` in the directory at `ifd`, or -1.
    const auto entry = [&](qint64 ifd, int tag) -> qint64 {
        const qint64 count = number(ifd, 2);
        for (qint64 i = 0; i < count && i < 1000; ++i) {
            if (number(ifd + 2 + 12 * i, 2) == tag) {
                return ifd + 2 + 12 * i;
            }
        }
        return -1;
    };
    const auto dateAt = [&](qint64 at) -> QDate {
        if (at < 0 || number(at + 4, 4) < 19) {
            return {};
        }
        const qint64 offset = number(at + 8, 4);
        const QByteArray text = offset < 0 ? QByteArray() : tiff.mid(offset, 19);
        return QDateTime::fromString(QString::fromLatin1(text),
                                     QStringLiteral("yyyy:MM:dd HH:mm:ss"))
            .date();
    };
    const qint64 first = number(4, 4);
    if (const qint64 pointer = entry(first, 0x8769); pointer >= 0) {
        const qint64 exif = number(pointer + 8, 4);
        for (const int tag : {0x9003, 0x9004}) {
            if (const QDate date = dateAt(entry(exif, tag)); date.isValid()) {
                return date;
            }
        }
    }
    return dateAt(entry(first, 0x0132));
}

// A file of a photo folder, read only inside that folder.
bool openPhoto(const QString& path, RegularFileReader& reader, QString& problem)
{
    const QFileInfo info(path);
    ConfinedFolder folder;
    QString reason;
    if (!folder.open(info.path(), ConfinedFolder::Mode::Existing, reason) ||
        !folder.openFile(info.fileName(), MaxPhotoBytes, reader, reason)) {
        problem = QStringLiteral("«%1» не читается: %2").arg(info.fileName(), reason);
        return false;
    }
    return true;
}

} // namespace

bool CheckPicture(const QString& path, QString& problem)
{
    RegularFileReader file;
    QString reason;
    if (!file.open(QFile::encodeName(path), reason)) {
        problem = QStringLiteral("«%1» — не файл: %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    if (!file.checkSize(MaxPhotoBytes, reason)) {
        problem = QStringLiteral("«%1» слишком большой для снимка: %2").arg(nameOf(path), reason);
        return false;
    }
    // A small decode proves the whole picture reads, at a fraction of its cost.
    return !readScaled(file, nameOf(path), 64, problem).isNull();
}

QStringList PictureProblems(const QStringList& paths)
{
    QStringList problems;
    for (const QString& path : paths) {
        QString problem;
        if (!CheckPicture(path, problem)) {
            problems << problem;
        }
    }
    return problems;
}

namespace {

bool writeJpeg(const QImage& image, int quality, QByteArray& out, QString& why)
{
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        why = writer.errorString();
        return false;
    }
    return true;
}

// The document's picture of a photo: upright, scaled while read, JPEG. Every path that puts
// a photo into a document or the database goes through here.
bool documentJpeg(const QString& path, QImage& image, QByteArray& jpeg, QString& problem)
{
    RegularFileReader file;
    if (!openPhoto(path, file, problem)) {
        return false;
    }
    image = readScaled(file, nameOf(path), DocumentPhotoPixels, problem);
    if (image.isNull()) {
        return false;
    }
    // The resolution written into the JPEG is the screen's under a GUI application and Qt's
    // default without one: fixed, so that every program makes the same bytes.
    constexpr int kDotsPerMeter96Dpi = 3780;
    image.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image.setDotsPerMeterY(kDotsPerMeter96Dpi);
    QString why;
    if (!writeJpeg(image, 85, jpeg, why)) {
        problem = QStringLiteral("«%1»: %2").arg(nameOf(path), why);
        return false;
    }
    return true;
}

} // namespace

PicturePtr PictureOfPrepared(const QByteArray& jpeg, QSize pixels, double maxWidth,
                             double maxHeight)
{
    auto picture = std::make_shared<Picture>();
    picture->bytes = jpeg;
    const double scale = std::min(maxWidth / pixels.width(), maxHeight / pixels.height());
    picture->width = pixels.width() * scale;
    picture->height = pixels.height() * scale;
    return picture;
}

PicturePtr PreparePhoto(const QString& path, double maxWidth, double maxHeight, QString& problem)
{
    QImage image;
    QByteArray jpeg;
    if (!documentJpeg(path, image, jpeg, problem)) {
        return nullptr;
    }
    return PictureOfPrepared(jpeg, image.size(), maxWidth, maxHeight);
}

bool PreparePhotoWhole(const QString& path, int thumbnailPixels, PreparedPhoto& out,
                       QString& problem)
{
    QImage image;
    if (!documentJpeg(path, image, out.jpeg, problem)) {
        return false;
    }
    out.size = image.size();
    const QImage small = image.width() > thumbnailPixels || image.height() > thumbnailPixels
                             ? image.scaled(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio,
                                            Qt::SmoothTransformation)
                             : image;
    out.thumbnailSize = small.size();
    QString why;
    if (!writeJpeg(small, 80, out.thumbnail, why)) {
        problem = QStringLiteral("«%1»: %2").arg(nameOf(path), why);
        return false;
    }
    return true;
}

QDate PhotoTakenOn(const QString& path)
{
    RegularFileReader file;
    QString problem;
    QByteArray head;
    if (!openPhoto(path, file, problem) || !file.read(128 << 10, head, problem)) {
        return {};
    }
    const QDate taken = exifDate(head);
    return taken.isValid() ? taken : file.modified().date();
}

PhotoAppendix PhotoAppendixOf(const QString& actPath, const EntryList& entries)
{
    PhotoAppendix photos;
    photos.folder = PhotoFolderOf(actPath);
    const PhotoListing listing = ListPhotos(actPath, entries);
    photos.byEntry = listing.byEntry;
    photos.problems = listing.problems(photos.folder);
    photos.prepare = PreparePhoto;
    photos.takenOn = PhotoTakenOn;
    MeasureAppendixAsRenderer(photos);
    return photos;
}

void MeasureAppendixAsRenderer(PhotoAppendix& photos)
{
    // Measuring needs fonts, which only a GUI application has; without one the appendix
    // estimates. Made at the first measure: an act without photos needs no fonts.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return;
    }
    auto measure = std::make_shared<std::unique_ptr<LayoutMeasure>>();
    const auto measurer = [measure]() -> const LayoutMeasure& {
        if (!*measure) {
            *measure = std::make_unique<LayoutMeasure>();
        }
        return **measure;
    };
    photos.paragraphHeight = [measurer](const Paragraph& p, double width) {
        return measurer().paragraphHeight(p, width);
    };
    photos.rowHeight = [measurer](const Table& t, const TableRow& row) {
        return measurer().rowHeight(t, row);
    };
}

QImage PhotoThumbnail(const QString& path, int size, QString* problem)
{
    const QFileInfo source(path);
    ConfinedFolder folder;
    QString reason;
    if (!folder.open(source.path(), ConfinedFolder::Mode::Existing, reason)) {
        if (problem) {
            *problem = reason;
        }
        return {};
    }
    const QString cached = source.fileName() + QStringLiteral(".%1.png").arg(size);
    // The cache is only a cache: when its folder cannot be had (a link), pictures are
    // decoded every time.
    ConfinedFolder cache;
    const bool cacheOpen =
        cache.openSub(folder, PhotoThumbnailFolderName, ConfinedFolder::Mode::Create, reason);
    const QDateTime pictureTime = folder.modified(source.fileName());
    if (cacheOpen && cache.modified(cached) >= pictureTime && pictureTime.isValid()) {
        QByteArray bytes;
        QImage image;
        if (cache.readFile(cached, kMaxThumbnailBytes, bytes, reason) &&
            image.loadFromData(bytes, "png")) {
            return image;
        }
    }
    RegularFileReader file;
    QString why;
    QImage image;
    if (openPhoto(path, file, why)) {
        image = readScaled(file, source.fileName(), size, why);
    }
    if (image.isNull()) {
        if (problem) {
            *problem = why;
        }
        return image;
    }
    image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (cacheOpen) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "png")) {
            cache.save(cached, bytes, reason); // a failure costs only the next decode
        }
    }
    return image;
}

} // namespace dorvant
