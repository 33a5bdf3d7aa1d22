// `dorvant-cli compose`: presses read from JSON and run on one act. A run stops only at a
// press it refuses, with a message; the act it leaves is what -o writes and reads back.
#include "tests/fuzz/FuzzSupport.h"

#include "editor/composition/PressJson.h"

#include <QJsonDocument>

DORVANT_FUZZ_TARGET(FuzzCompose)
{
    using namespace dorvant;
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::rawBytes(data, size));
    if (!document.isObject()) {
        return 0;
    }
    ComposeInput input;
    QString error;
    if (!ReadComposeInput(document.object(), fuzz::fixedToday(), input, error)) {
        DORVANT_FUZZ_REQUIRE(!error.isEmpty());
        DORVANT_FUZZ_REQUIRE(input.presses.empty());
        return 0;
    }
    const PressRunResult result = RunPresses(input);
    const auto pressCount = static_cast<int>(input.presses.size());
    DORVANT_FUZZ_REQUIRE(result.pressesDone >= 0 && result.pressesDone <= pressCount);
    DORVANT_FUZZ_REQUIRE(result.failed == (result.pressesDone < pressCount));
    DORVANT_FUZZ_REQUIRE(!result.failed || !result.message.trimmed().isEmpty());

    const ActContent saved = fuzz::savedForm(result.act);
    fuzz::requireSameAct(fuzz::viaActBytes(result.act), saved);
    fuzz::requireSameAct(fuzz::viaActJson(saved), saved);
    return 0;
}
