#pragma once

// Pictures for photo tests, made here: plain JPEG and PNG, a JPEG whose own data says it
// was taken with the camera turned, damaged and oversized JPEGs, and a phone's HEIC header.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QString>

inline QByteArray EncodedPicture(int width, int height, const char* format,
                                 QColor colour = QColor(200, 60, 40))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A JPEG with an EXIF orientation of 6 (turned 90° clockwise to be upright).
inline QByteArray TurnedJpeg(int width, int height)
{
    QByteArray jpeg = EncodedPicture(width, height, "jpeg");
    const QByteArray exif =
        QByteArray("Exif\0\0", 6) + QByteArray("MM\0\x2a\0\0\0\x08", 8) + QByteArray("\0\x01", 2) +
        QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) + QByteArray("\0\0\0\0", 4);
    QByteArray segment("\xff\xe1", 2);
    const int length = static_cast<int>(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    jpeg.insert(2, segment); // right after the start-of-image marker
    return jpeg;
}

// A JPEG whose EXIF says when it was taken ("yyyy:MM:dd HH:mm:ss").
inline QByteArray DatedJpeg(int width, int height, const char* taken)
{
    QByteArray jpeg = EncodedPicture(width, height, "jpeg");
    const QByteArray exif = QByteArray("Exif\0\0", 6) + QByteArray("MM\0\x2a\0\0\0\x08", 8) +
                            // The first directory: only the pointer to the EXIF directory at 26.
                            QByteArray("\0\x01\x87\x69\0\x04\0\0\0\x01\0\0\0\x1a\0\0\0\0", 18) +
                            // The EXIF directory: DateTimeOriginal, 20 characters at 44.
                            QByteArray("\0\x01\x90\x03\0\x02\0\0\0\x14\0\0\0\x2c\0\0\0\0", 18) +
                            QByteArray(taken) + QByteArray(1, '\0');
    QByteArray segment("\xff\xe1", 2);
    const int length = static_cast<int>(exif.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
    jpeg.insert(2, segment);
    return jpeg;
}

inline QByteArray HeicHeader()
{
    return QByteArray("\0\0\0\x18"
                      "ftypheic\0\0\0\0mif1heic",
                      24) +
           QByteArray(200, '\x11');
}

// A JPEG whose frame header claims 60000 × 60000 pixels.
inline QByteArray HugeJpeg()
{
    QByteArray jpeg = EncodedPicture(64, 48, "jpeg");
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    if (frame >= 0) {
        jpeg[frame + 5] = char(0xEA);
        jpeg[frame + 6] = char(0x60);
        jpeg[frame + 7] = char(0xEA);
        jpeg[frame + 8] = char(0x60);
    }
    return jpeg;
}

// A JPEG with real detail cut before its end: the decoder would fill the rest grey.
inline QByteArray CutJpeg()
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg");
    return bytes.left(bytes.size() * 2 / 3);
}

inline bool WritePicture(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
