// Act files: any bytes are refused with a message naming the file, or read whole; what is
// read survives a save and a trip through JSON.
#include "tests/fuzz/FuzzSupport.h"

DORVANT_FUZZ_TARGET(FuzzActFile)
{
    using namespace dorvant;
    ActContent act;
    QString error;
    if (!ReadActBytes(fuzz::rawBytes(data, size), QStringLiteral("fuzz.cod"), act, error)) {
        DORVANT_FUZZ_REQUIRE(error.contains(QStringLiteral("fuzz.cod")));
        // Never half a file.
        DORVANT_FUZZ_REQUIRE(act.header == ActHeader{});
        DORVANT_FUZZ_REQUIRE(act.entries.empty());
        return 0;
    }
    fuzz::requireSameAct(fuzz::viaActBytes(act), act);
    fuzz::requireSameAct(fuzz::viaActJson(act), act);
    return 0;
}
