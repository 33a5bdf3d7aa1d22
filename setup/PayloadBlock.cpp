// The installer's reserved block: the packing step finds the marker in the linked file and
// writes the payload's offset, block counts and digest after it, in place.
#include "setup/logic/BuiltInPayload.h"
#include "setup/logic/PayloadMarker.h"

#include <QCoreApplication>

extern "C" {
// volatile: the numbers change after linking, so the compiler must read them from the file.
extern volatile const unsigned char DorvantPayloadBlock[dorvant::PayloadBlockSize];
volatile const unsigned char DorvantPayloadBlock[dorvant::PayloadBlockSize] = {
    DORVANT_PAYLOAD_MARKER};
}

namespace dorvant {

PayloadLayout BuiltInPayloadLayout()
{
    unsigned char fields[PayloadFieldsSize + PayloadDigestSize];
    for (int i = 0; i < PayloadFieldsSize + PayloadDigestSize; ++i) {
        fields[i] = DorvantPayloadBlock[PayloadMarkerSize + i];
    }
    return DecodePayloadBlock(fields);
}

QString InstallerFile()
{
    const QString stubbed = qEnvironmentVariable("DORVANT_SETUP_FILE");
    return stubbed.isEmpty() ? QCoreApplication::applicationFilePath() : stubbed;
}

QString BuiltInIconFile()
{
#ifdef DORVANT_SETUP_ICON
    return QStringLiteral(DORVANT_SETUP_ICON);
#else
    return QString();
#endif
}

} // namespace dorvant
