#pragma once

// The stub's reserved block: a marker, then the size of the whole `setup` file, where the
// installer's image sits in it, where the digest of the file is, and where the editor's
// program is (for the check of its libraries), as the packing step writes them
// (little-endian, 64-bit).
#define DORVANT_STUB_MARKER                                                                        \
    'D', 'o', 'r', 'v', 'S', 't', 'u', 'b', 'B', 'l', 'o', 'c', 'k', 0x3e, 0x7a, 0x51

namespace dorvant {

struct StubBlock
{
    char marker[16];
    unsigned long totalSize;
    unsigned long imageOffset;
    unsigned long imageSize;
    unsigned long digestOffset;
    unsigned long programOffset;
    unsigned long programSize;
};

inline constexpr int StubFieldsSize = 6 * 8;

} // namespace dorvant
