#pragma once

#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocumentModel.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace dorvant {

// The longest side of a photo in a document, in pixels.
constexpr int DocumentPhotoPixels = 1600;

// Whether `path` is a picture this system can read; false with a reason that says what
// the file is and, for formats without a reader here (HEIC from phones), how to convert it.
// Only a regular file up to MaxPhotoBytes is opened (a link is followed: it is the user's
// own file); a JPEG cut short is damaged; a picture larger than the decoder can hold is
// "слишком большой" before any decoding.
bool CheckPicture(const QString& path, QString& problem);
// The reasons of the files among `paths` that are not readable pictures, in their order.
QStringList PictureProblems(const QStringList& paths);

// A photo of a photo folder (read only inside that folder) for a document: turned upright by its
// own orientation data, decoded already scaled so that its longest side is at most
// DocumentPhotoPixels (a 50-megapixel picture is never held whole), JPEG-encoded, sized to fit
// `maxWidth` × `maxHeight` points.
PicturePtr PreparePhoto(const QString& path, double maxWidth, double maxHeight, QString& problem);

// A photo prepared exactly as PreparePhoto prepares it for a document, kept whole for the
// directorate's database: its JPEG and size in pixels, and a JPEG thumbnail at most
// `thumbnailPixels` on its longest side. False with the reason a document would caption.
struct PreparedPhoto
{
    QByteArray jpeg;
    QSize size;
    QByteArray thumbnail;
    QSize thumbnailSize;
};
bool PreparePhotoWhole(const QString& path, int thumbnailPixels, PreparedPhoto& out,
                       QString& problem);
// A picture PreparePhoto made before (its JPEG and pixels), sized as PreparePhoto sizes it.
PicturePtr PictureOfPrepared(const QByteArray& jpeg, QSize pixels, double maxWidth,
                             double maxHeight);
// An appendix measured as the page renderer lays it out, when the program has fonts (a GUI
// application); else it estimates.
void MeasureAppendixAsRenderer(PhotoAppendix& photos);

// The day a photo of a photo folder was taken: its own EXIF date when it has one, else the
// date of its file. Invalid when it cannot be read.
QDate PhotoTakenOn(const QString& path);

// The photos of the act at `actPath` for its document, with what could not be read. Every
// path that makes an act document (the window's "В Word" and "На принтер", the command
// line) takes its photos from here.
PhotoAppendix PhotoAppendixOf(const QString& actPath, const EntryList& entries);

// A small upright picture of a photo, `size` pixels on its longest side, kept in the photo's
// folder under ".миниатюры" so that the next showing reads a few kilobytes. Null with the
// reason in `problem` when the photo cannot be read.
QImage PhotoThumbnail(const QString& path, int size, QString* problem = nullptr);

} // namespace dorvant
