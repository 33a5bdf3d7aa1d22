#pragma once

#include "setup/stub/StubSystem.h"

namespace stub {

// SHA-256 (FIPS 180-4).
struct Sha256
{
    u32 state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    u8 block[64];
    u64 used = 0;
    u64 total = 0;

    void add(const u8* bytes, u64 count);
    // The digest of everything added, into 32 bytes.
    void finish(u8* out);

private:
    void compress(const u8* data);
};

} // namespace stub
