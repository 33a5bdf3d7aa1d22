// The JSON import of `dorvant-cli convert`: refused with a message, or an act that a save
// and a trip back to JSON keep; the piece-by-piece reader agrees with the document reader.
#include "tests/fuzz/FuzzSupport.h"

#include "editor/storage/ActJson.h"

#include <QBuffer>
#include <QJsonDocument>

DORVANT_FUZZ_TARGET(FuzzActJson)
{
    using namespace dorvant;
    // Larger texts find nothing new and only slow every run down; long texts are the
    // benchmark's.
    if (size > fuzz::kMaxInput) {
        return 0;
    }
    const QByteArray text = fuzz::rawBytes(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    ActContent act;
    QString error;
    const bool read = document.isObject() && ActFromJson(document.object(), act, error);

    // convert reads the text piece by piece, and must take it as the document reader does.
    QBuffer buffer;
    buffer.setData(text);
    DORVANT_FUZZ_REQUIRE(buffer.open(QIODevice::ReadOnly));
    ActContent streamed;
    QString streamError;
    DORVANT_FUZZ_REQUIRE(ReadActJson(buffer, QStringLiteral("fuzz.json"), streamed, streamError) ==
                         read);
    DORVANT_FUZZ_REQUIRE(read ? streamError.isEmpty() : streamError.endsWith(error));
    if (read) {
        fuzz::requireSameAct(streamed, act);
    }
    DORVANT_FUZZ_REQUIRE(buffer.seek(0));
    QByteArray bytes;
    QString bytesError;
    DORVANT_FUZZ_REQUIRE(
        ActJsonToActBytes(buffer, QStringLiteral("fuzz.json"), bytes, bytesError) == read);
    DORVANT_FUZZ_REQUIRE(bytesError == streamError);
    DORVANT_FUZZ_REQUIRE(!read || bytes == WriteActBytes(act.header, act.entries));

    if (!document.isObject()) {
        return 0;
    }
    if (!read) {
        DORVANT_FUZZ_REQUIRE(!error.isEmpty());
        DORVANT_FUZZ_REQUIRE(act.header == ActHeader{});
        DORVANT_FUZZ_REQUIRE(act.entries.empty());
        return 0;
    }
    const ActContent saved = fuzz::savedForm(act);
    fuzz::requireSameAct(fuzz::viaActBytes(act), saved);
    fuzz::requireSameAct(fuzz::viaActJson(saved), saved);
    return 0;
}
