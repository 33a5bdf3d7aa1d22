/*
 * Builds the finished setup file in memory from an optional stub, the bare installer and three
 * payload parts. Both reserved blocks are found by their markers and overwritten in place, so
 * nothing before the payload moves and the offsets computed beforehand stay right. All checks run
 * before `packed` or `layout` is changed.
 */
#include "setup/pack/PayloadPacker.h"

#include "setup/logic/PayloadMarker.h"
#include "setup/stub/StubBlock.h"

namespace dorvant {

namespace {

const QByteArray& marker()
{
    static const unsigned char bytes[PayloadMarkerSize] = {DORVANT_PAYLOAD_MARKER};
    static const QByteArray text(reinterpret_cast<const char*>(bytes), PayloadMarkerSize);
    return text;
}

// Lowest byte first whatever the host's byte order: 0x0102 gives 02 01 and six zero bytes.
QByteArray littleEndian64(quint64 value)
{
    QByteArray out;
    for (int i = 0; i < 8; ++i) {
        out.append(char(value & 0xff));
        value >>= 8;
    }
    return out;
}

void appendPadded(QByteArray& out, const QByteArray& part)
{
    out.append(part);
    out.append(QByteArray(
        qsizetype(BlocksFor(part.size()) * PayloadLayout::BlockSize) - part.size(), '\0'));
}

} // namespace

qsizetype FindPayloadFields(const QByteArray& image)
{
    const qsizetype first = image.indexOf(marker());
    // The second search starts one byte further on, so that an overlapping marker counts too. The
    // size test ensures that the whole block, not just its marker, lies inside the image.
    if (first < 0 || image.indexOf(marker(), first + 1) >= 0 ||
        first + PayloadBlockSize > image.size()) {
        return -1;
    }
    return first + PayloadMarkerSize;
}

bool PackInstaller(const QByteArray& bareInstaller, const QByteArray& program,
                   const QByteArray& uninstaller, const QByteArray& settings, QByteArray& packed,
                   PayloadLayout& layout, QString& error, const QByteArray& stub)
{
    static const char stubMarkerBytes[] = {DORVANT_STUB_MARKER};
    const QByteArray stubMarker(stubMarkerBytes, sizeof stubMarkerBytes);
    const qsizetype stubFields = stub.indexOf(stubMarker);
    // Marker and fields take 16 + 48 bytes, so a marker at 1000 needs a stub of at least 1064
    // bytes. An empty stub skips the test.
    if (!stub.isEmpty() &&
        (stubFields < 0 || stub.indexOf(stubMarker, stubFields + 1) >= 0 ||
         stubFields + qsizetype(sizeof StubBlock::marker) + StubFieldsSize > stub.size())) {
        error = QStringLiteral("the stub's reserved block is missing or not unique");
        return false;
    }
    const qsizetype fields = FindPayloadFields(bareInstaller);
    if (fields < 0) {
        error = QStringLiteral("the installer's reserved payload block is missing or not unique");
        return false;
    }
    if (program.isEmpty() || uninstaller.isEmpty() || settings.isEmpty()) {
        error = QStringLiteral("a payload part is empty");
        return false;
    }
    // The bare installer keeps its size, so the payload's start is known already: a stub of 10000
    // bytes and an installer of 50000 put it at 60000.
    layout.offset = quint64(stub.size() + bareInstaller.size());
    layout.programSize = quint64(program.size());
    layout.uninstallerSize = quint64(uninstaller.size());
    layout.settingsSize = quint64(settings.size());
    layout.blockOffset = quint64(stub.size() + fields - PayloadMarkerSize);

    packed = stub;
    if (!stub.isEmpty()) {
        // Six numbers in the order of StubBlock's members, together exactly StubFieldsSize bytes,
        // so the stub keeps its length. The program is the first payload part, hence its offset is
        // the payload's own.
        packed.replace(stubFields + qsizetype(sizeof StubBlock::marker), StubFieldsSize,
                       littleEndian64(layout.requiredFileSize()) +
                           littleEndian64(quint64(stub.size())) +
                           littleEndian64(quint64(bareInstaller.size())) +
                           littleEndian64(layout.digestOffset()) + littleEndian64(layout.offset) +
                           littleEndian64(layout.programSize));
    }
    packed.append(bareInstaller);
    // Zeros hold the digest's place until everything else is written.
    packed.replace(stub.size() + fields, PayloadFieldsSize + PayloadDigestSize,
                   EncodePayloadFields(layout) + QByteArray(PayloadDigestSize, '\0'));
    packed.reserve(qsizetype(layout.requiredFileSize()));
    appendPadded(packed, program);
    appendPadded(packed, uninstaller);
    appendPadded(packed, settings);
    // Last, over everything else: the stub's numbers, the installer's and the padding too.
    layout.digest = InstallerFileDigest(packed, layout.digestOffset());
    packed.replace(qsizetype(layout.digestOffset()), PayloadDigestSize, layout.digest);
    return true;
}

} // namespace dorvant
