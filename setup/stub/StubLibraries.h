#pragma once

#include "setup/stub/StubSystem.h"

namespace stub {

// Asks the system's loader, exactly as it would start `program` (an open file), which
// libraries it cannot find: the loader lists them and runs nothing (as ldd does). `scratch`
// holds what the loader says, a piece at a time.
void traceLibraries(long program, char** argv, char** environment, long count, u8* scratch,
                    u64 scratchSize);
// How many the traces found missing so far.
int missingLibraryCount();
// Names them with their Debian packages and the apt-get line, and ends the stub.
[[noreturn]] void refuseMissingLibraries();

} // namespace stub
