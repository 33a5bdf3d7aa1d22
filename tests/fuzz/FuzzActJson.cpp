// The JSON import of `dorvant-cli convert`: refused with a message, or an act that a save
// and a trip back to JSON keep.
#include "tests/fuzz/FuzzSupport.h"

#include "editor/storage/ActJson.h"

#include <QJsonDocument>

DORVANT_FUZZ_TARGET(FuzzActJson)
{
    using namespace dorvant;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::rawBytes(data, size));
    if (!document.isObject()) {
        return 0;
    }
    ActContent act;
    QString error;
    if (!ActFromJson(document.object(), act, error)) {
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
