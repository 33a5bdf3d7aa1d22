#pragma once

#include "editor/database/ActStore.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace dorvant::server {

// An act's photo folder as the database keeps it, with the prepared pictures of its defects.
struct StoredActPhotos
{
    StoredPhotoFolder folder;
    std::vector<PhotoLink> links;
    std::map<QByteArray, PhotoBlob> pictures; // by digest
};

// The act's document as `dorvant-cli document` makes it (.docx, or its PDF): the same
// checks and the same builder, its "Фотографии" made of the stored pictures as the folder's
// would be. False with the message for the user.
bool ActDocumentBytes(const StoredAct& act, const StoredActPhotos& photos, bool pdf,
                      QByteArray& out, QString& message);

} // namespace dorvant::server
