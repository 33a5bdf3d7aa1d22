// The installer's reserved block: the packing step finds the marker in the linked file and
// writes the payload's offset and block counts after it, in place.
#include "setup/logic/BuiltInPayload.h"
#include "setup/logic/PayloadMarker.h"

extern "C" {
// volatile: the numbers change after linking, so the compiler must read them from the file.
extern volatile const unsigned char DorvantPayloadBlock[dorvant::PayloadBlockSize];
volatile const unsigned char DorvantPayloadBlock[dorvant::PayloadBlockSize] = {
    DORVANT_PAYLOAD_MARKER};
}

namespace dorvant {

PayloadLayout BuiltInPayloadLayout()
{
    unsigned char fields[PayloadFieldsSize];
    for (int i = 0; i < PayloadFieldsSize; ++i) {
        fields[i] = DorvantPayloadBlock[PayloadMarkerSize + i];
    }
    return DecodePayloadFields(fields);
}

} // namespace dorvant
