// The first program in `setup`. The system's loader needs every byte of a program and every
// library it names before any of its code runs, so a damaged setup or a system without Qt used
// to end in the loader's English message or a crash. This stub has no library: it checks the
// digest of every byte of its file (its own bytes, the installer's program and the payload),
// asks the system's loader which libraries the installer and the editor would miss, and only
// then runs the installer image that follows it from memory, telling it where the payload is.
// Linux x86-64 only; other builds pack the installer without it.
#include "setup/stub/StubBlock.h"
#include "setup/stub/StubLibraries.h"
#include "setup/stub/StubSha256.h"
#include "setup/stub/StubSystem.h"

using namespace stub;

namespace {

// "DORVANT_SETUP_FILE=" and the file's path: the installer's environment entry and the name
// every message gives.
const char SetupFileName[] = "DORVANT_SETUP_FILE=";
constexpr u64 SetupFilePrefix = sizeof SetupFileName - 1;
char setupEntry[SetupFilePrefix + 4096 + 1];
const char* setupFile = "setup";

[[noreturn]] void refuse(const char* reason)
{
    say("Файл установки «");
    say(setupFile);
    say("» повреждён");
    say(reason);
    say(". Ничего не установлено.\n");
    leave(1);
}

// A damaged stub may fault or loop where no check of it can run yet: it still ends with a
// message, never with a crash. The handler needs none of the code above, which the damage may
// have hit, and a fault inside it ends at once.
u64 setupFileLength = 0;
volatile int faults = 0;

[[gnu::always_inline]] inline void rawWrite(const char* text, u64 size)
{
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(1l), "D"(2l), "S"(text), "d"(size)
                 : "rcx", "r11", "memory");
}

extern "C" [[noreturn]] void StubFault(int)
{
    const int seen = faults;
    faults = seen + 1;
    if (seen == 0) {
        static const char before[] = "Файл установки «";
        static const char after[] =
            "» повреждён: программа установки не может выполняться. Ничего не установлено.\n";
        rawWrite(before, sizeof before - 1);
        rawWrite(setupFile, setupFileLength);
        rawWrite(after, sizeof after - 1);
    }
    asm volatile("syscall" : : "a"(231l), "D"(1l));
    __builtin_unreachable();
}

// A damaged stub may also wait for something that never comes.
extern "C" [[noreturn]] void StubTimeout(int)
{
    static const char before[] = "Файл установки «";
    static const char after[] = "» не удалось проверить за две минуты: он повреждён или читается "
                                "слишком медленно. Ничего не установлено.\n";
    rawWrite(before, sizeof before - 1);
    rawWrite(setupFile, setupFileLength);
    rawWrite(after, sizeof after - 1);
    asm volatile("syscall" : : "a"(231l), "D"(1l));
    __builtin_unreachable();
}

extern "C" void StubRestorer();
asm(".text\n"
    "StubRestorer:\n"
    "    mov $231, %eax\n"
    "    mov $1, %edi\n"
    "    syscall\n");

struct KernelSigaction
{
    void (*handler)(int);
    u64 flags;
    void (*restorer)();
    u64 mask;
};

struct AlternateStack
{
    void* base;
    int flags;
    u64 size;
};

struct Limit
{
    u64 soft;
    u64 hard;
};

alignas(16) u8 faultStack[16384];
Limit cpuLimit;
bool cpuLimited = false;

void guardAgainstFaults()
{
    AlternateStack stack{faultStack, 0, sizeof faultStack};
    sys(Sigaltstack, long(&stack), 0);
    constexpr u64 SaOnstack = 0x08000000, SaRestorer = 0x04000000, SaNodefer = 0x40000000;
    KernelSigaction action{StubFault, SaOnstack | SaRestorer | SaNodefer, StubRestorer, 0};
    // SIGILL, SIGTRAP, SIGBUS, SIGFPE, SIGSEGV, SIGXCPU, SIGSYS
    const long signals[] = {4, 5, 7, 8, 11, 24, 31};
    for (long signal : signals) {
        sys(RtSigaction, signal, long(&action), 0, 8);
    }
    KernelSigaction timeout{StubTimeout, SaOnstack | SaRestorer, StubRestorer, ~0ul};
    sys(RtSigaction, 14, long(&timeout), 0, 8); // SIGALRM
    sys(Alarm, 120);
    // A loop that never ends burns processor time: half a minute of it is far more than
    // reading and hashing the largest setup takes.
    if (sys(Getrlimit, RlimitCpu, long(&cpuLimit)) == 0 && cpuLimit.soft > 30) {
        Limit limited{30, cpuLimit.hard};
        cpuLimited = sys(Setrlimit, RlimitCpu, long(&limited)) == 0;
    }
}

bool writeAll(long fd, const u8* bytes, u64 count)
{
    while (count > 0) {
        const long wrote = sys(Write, fd, long(bytes), long(count));
        if (wrote <= 0) {
            return false;
        }
        bytes += wrote;
        count -= u64(wrote);
    }
    return true;
}

// The part of [from, from + count) that lies in [start, start + size), written to `fd`.
bool copyRange(long fd, u64 from, const u8* bytes, u64 count, u64 start, u64 size)
{
    const u64 begin = from > start ? from : start;
    const u64 endOfChunk = from + count;
    const u64 endOfRange = start + size;
    const u64 end = endOfChunk < endOfRange ? endOfChunk : endOfRange;
    return begin >= end || writeAll(fd, bytes + (begin - from), end - begin);
}

u8 buffer[1 << 16];

} // namespace

extern "C" {

// The packing step fills the numbers in place.
__attribute__((used)) volatile dorvant::StubBlock DorvantStubBlock = {
    {DORVANT_STUB_MARKER}, 0, 0, 0, 0, 0, 0};

[[noreturn]] void StubMain(long* stack)
{
    guardAgainstFaults();
    const long argc = stack[0];
    char** argv = reinterpret_cast<char**>(stack + 1);
    char** envp = argv + argc + 1;

    for (u64 i = 0; i < SetupFilePrefix; ++i) {
        setupEntry[i] = SetupFileName[i];
    }
    const long got =
        sys(Readlink, long("/proc/self/exe"), long(setupEntry + SetupFilePrefix), 4096);
    if (got <= 0 || got >= 4096) {
        say("Не удалось прочитать файл установки.\n");
        leave(1);
    }
    setupEntry[SetupFilePrefix + u64(got)] = 0;
    setupFile = setupEntry + SetupFilePrefix;
    setupFileLength = u64(got);

    const long fd = sys(Openat, AtFdCwd, long("/proc/self/exe"), 0);
    unsigned char info[144];
    if (fd < 0 || sys(Fstat, fd, long(info)) != 0) {
        say("Не удалось прочитать файл установки «");
        say(setupFile);
        say("».\n");
        leave(1);
    }
    const u64 size = *reinterpret_cast<const u64*>(info + 48); // st_size
    const u64 total = DorvantStubBlock.totalSize;
    if (size != total || total == 0) {
        say("Файл установки «");
        say(setupFile);
        say("» повреждён: в нём ");
        sayNumber(size);
        say(" байт вместо ");
        sayNumber(total);
        say(size < total ? " (файл обрезан)" : "");
        say(". Ничего не установлено.\n");
        leave(1);
    }
    const u64 imageOffset = DorvantStubBlock.imageOffset;
    const u64 imageSize = DorvantStubBlock.imageSize;
    const u64 digestOffset = DorvantStubBlock.digestOffset;
    const u64 programOffset = DorvantStubBlock.programOffset;
    const u64 programSize = DorvantStubBlock.programSize;
    if (imageSize == 0 || imageOffset > total || imageSize > total - imageOffset ||
        digestOffset > total || 32 > total - digestOffset || programSize == 0 ||
        programOffset > total || programSize > total - programOffset) {
        refuse(": записанное в нём расположение частей невозможно");
    }

    // One pass over the file: the digest of every byte but the digest itself, and the two
    // programs copied into memory, so that what runs is exactly what was checked.
    const long image = sys(MemfdCreate, long("setup"), MfdCloexec);
    const long program = sys(MemfdCreate, long("Dorvant 1.2"), MfdCloexec);
    if (image < 0 || program < 0) {
        say("Не удалось запустить программу установки из «");
        say(setupFile);
        say("».\n");
        leave(1);
    }
    Sha256 hash;
    u8 stored[32];
    bool copied = true;
    u64 at = 0;
    while (at < total) {
        const u64 wanted = total - at < sizeof buffer ? total - at : sizeof buffer;
        const long n = sys(Read, fd, long(buffer), long(wanted));
        if (n <= 0) {
            refuse(": файл не читается до конца");
        }
        const u64 count = u64(n);
        for (u64 i = 0; i < count;) {
            const u64 position = at + i;
            if (position >= digestOffset && position < digestOffset + 32) {
                stored[position - digestOffset] = buffer[i];
                ++i;
                continue;
            }
            // Up to the digest or to the end of the chunk, whichever comes first.
            u64 run = count - i;
            if (position < digestOffset && digestOffset - position < run) {
                run = digestOffset - position;
            }
            hash.add(buffer + i, run);
            i += run;
        }
        copied = copied && copyRange(image, at, buffer, count, imageOffset, imageSize) &&
                 copyRange(program, at, buffer, count, programOffset, programSize);
        at += count;
    }
    sys(Close, fd);
    u8 computed[32];
    hash.finish(computed);
    u8 differ = 0;
    for (int i = 0; i < 32; ++i) {
        differ |= u8(computed[i] ^ stored[i]);
    }
    if (differ) {
        refuse(": его содержимое не совпадает с записанной в нём контрольной суммой");
    }
    // Told only after the digest: damage explains a failure better than memory does.
    if (!copied) {
        say("Не удалось запустить программу установки из «");
        say(setupFile);
        say("»: не хватает памяти.\n");
        leave(1);
    }

    // The installer reads its payload from this file; any value of the caller's is dropped.
    long count = 0;
    while (envp[count]) {
        ++count;
    }
    char* environment[count + 2];
    long kept = 0;
    environment[kept++] = setupEntry;
    for (long i = 0; i < count; ++i) {
        u64 same = 0;
        while (SetupFileName[same] && envp[i][same] == SetupFileName[same]) {
            ++same;
        }
        if (SetupFileName[same]) {
            environment[kept++] = envp[i];
        }
    }
    environment[kept] = nullptr;

    // The installer and the editor it installs need the same libraries; a missing one is named
    // with its package here instead of the loader's English message.
    traceLibraries(image, argv, environment, kept, buffer, sizeof buffer);
    traceLibraries(program, argv, environment, kept, buffer, sizeof buffer);
    sys(Close, program);
    if (missingLibraryCount() > 0) {
        refuseMissingLibraries();
    }

    sys(Alarm, 0);
    if (cpuLimited) {
        sys(Setrlimit, RlimitCpu, long(&cpuLimit));
    }
    sys(Execveat, image, long(""), long(argv), long(environment), AtEmptyPath);
    say("Не удалось запустить программу установки из «");
    say(setupFile);
    say("».\n");
    leave(1);
}

} // extern "C"

asm(".text\n"
    ".global _start\n"
    "_start:\n"
    "    xor %rbp, %rbp\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call StubMain\n"
    "    hlt\n");
