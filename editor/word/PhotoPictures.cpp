#include "editor/word/PhotoPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace dorvant {

namespace {

// Formats phones write that Qt may have no reader for, told by their first bytes.
QString foreignFormat(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray head = file.read(16);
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

// Decodes at most `longest` pixels on the long side: the decoder scales as it reads.
QImage readScaled(const QString& path, int longest, QString& problem)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        const QString format = foreignFormat(path);
        problem = format.isEmpty()
                      ? QStringLiteral("«%1» — не рисунок или рисунок в неизвестном формате")
                            .arg(QFileInfo(path).fileName())
                      : QStringLiteral("«%1» — снимок в формате %2, который эта система не "
                                       "читает; сохраните его в JPEG (на телефоне: камера → "
                                       "форматы → «наиболее совместимый») и добавьте снова")
                            .arg(QFileInfo(path).fileName(), format);
        return {};
    }
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > longest) {
        reader.setScaledSize(stored.scaled(longest, longest, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        problem = QStringLiteral("«%1» повреждён: %2")
                      .arg(QFileInfo(path).fileName(), reader.errorString());
    }
    return image;
}

} // namespace

bool CheckPicture(const QString& path, QString& problem)
{
    if (!QFileInfo(path).isFile()) {
        problem = QStringLiteral("«%1» — не файл").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // A small decode proves the whole picture reads, at a fraction of its cost.
    return !readScaled(path, 64, problem).isNull();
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

PicturePtr PreparePhoto(const QString& path, double maxWidth, double maxHeight, QString& problem)
{
    const QImage image = readScaled(path, DocumentPhotoPixels, problem);
    if (image.isNull()) {
        return nullptr;
    }
    auto picture = std::make_shared<Picture>();
    QBuffer buffer(&picture->bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        problem = QStringLiteral("«%1»: %2").arg(QFileInfo(path).fileName(), writer.errorString());
        return nullptr;
    }
    const double scale = std::min(maxWidth / image.width(), maxHeight / image.height());
    picture->width = image.width() * scale;
    picture->height = image.height() * scale;
    return picture;
}

QImage PhotoThumbnail(const QString& path, int size)
{
    const QFileInfo source(path);
    const QDir cache(source.dir().filePath(QStringLiteral(".миниатюры")));
    const QString cached = cache.filePath(source.fileName() + QStringLiteral(".%1.png").arg(size));
    const QFileInfo cachedInfo(cached);
    if (cachedInfo.exists() && cachedInfo.lastModified() >= source.lastModified()) {
        QImage image(cached);
        if (!image.isNull()) {
            return image;
        }
    }
    QString problem;
    QImage image = readScaled(path, size, problem);
    if (image.isNull()) {
        return image;
    }
    image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (QDir().mkpath(cache.path())) {
        image.save(cached, "png"); // a cache: a failure costs only the next decode
    }
    return image;
}

} // namespace dorvant
