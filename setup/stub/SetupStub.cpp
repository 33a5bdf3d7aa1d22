// The first program in `setup`. The system's loader needs every byte of a program and every
// library it names before any of its code runs, so a damaged setup or a system without Qt used
// to end in the loader's English message or a crash. This stub has no library: it checks the
// digest of every byte of its file (its own bytes, the installer's program and the payload),
// asks the system's loader which libraries the installer and the editor would miss, and only
// then runs the installer image that follows it from memory, telling it where the payload is.
// Linux x86-64 only; other builds pack the installer without it.
#include "setup/stub/StubBlock.h"

namespace {

using u64 = unsigned long;
using u32 = unsigned int;
using u8 = unsigned char;

long sys(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    long result;
    register long r10 asm("r10") = d;
    register long r8 asm("r8") = e;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
}

constexpr long Read = 0, Write = 1, Close = 3, Fstat = 5, RtSigaction = 13, Dup2 = 33, Alarm = 37,
               Fork = 57, Wait4 = 61, Readlink = 89, Getrlimit = 97, Sigaltstack = 131,
               Setrlimit = 160, ExitGroup = 231, Openat = 257, Pipe2 = 293, MemfdCreate = 319,
               Execveat = 322;
constexpr long AtFdCwd = -100, AtEmptyPath = 0x1000, MfdCloexec = 1, OCloexec = 02000000;
constexpr long RlimitCpu = 0;

u64 length(const char* text)
{
    u64 n = 0;
    while (text[n]) {
        ++n;
    }
    return n;
}

void say(const char* text)
{
    sys(Write, 2, long(text), long(length(text)));
}

void sayNumber(u64 value)
{
    char digits[24];
    int at = 23;
    digits[at] = 0;
    do {
        digits[--at] = char('0' + value % 10);
        value /= 10;
    } while (value);
    say(digits + at);
}

[[noreturn]] void leave(int code)
{
    sys(ExitGroup, code);
    __builtin_unreachable();
}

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

// SHA-256 (FIPS 180-4).
const u32 RoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

u32 rotate(u32 x, int n)
{
    return (x >> n) | (x << (32 - n));
}

struct Sha256
{
    u32 state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    u8 block[64];
    u64 used = 0;
    u64 total = 0;

    void compress(const u8* data)
    {
        u32 w[64];
        for (int i = 0; i < 16; ++i) {
            w[i] = u32(data[4 * i]) << 24 | u32(data[4 * i + 1]) << 16 | u32(data[4 * i + 2]) << 8 |
                   u32(data[4 * i + 3]);
        }
        for (int i = 16; i < 64; ++i) {
            const u32 s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const u32 s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        u32 a = state[0], b = state[1], c = state[2], d = state[3];
        u32 e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const u32 t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) +
                           ((e & f) ^ (~e & g)) + RoundConstants[i] + w[i];
            const u32 t2 =
                (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }

    void add(const u8* bytes, u64 count)
    {
        total += count;
        while (count > 0) {
            if (used == 0 && count >= 64) {
                compress(bytes);
                bytes += 64;
                count -= 64;
                continue;
            }
            block[used++] = *bytes++;
            --count;
            if (used == 64) {
                compress(block);
                used = 0;
            }
        }
    }

    void finish(u8* out)
    {
        const u64 bits = total * 8;
        const u8 one = 0x80, zero = 0;
        add(&one, 1);
        while (used != 56) {
            add(&zero, 1);
        }
        for (int i = 7; i >= 0; --i) {
            block[63 - i] = u8(bits >> (8 * i));
        }
        compress(block);
        for (int i = 0; i < 32; ++i) {
            out[i] = u8(state[i / 4] >> (24 - 8 * (i % 4)));
        }
    }
};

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

// Libraries the loader reported missing, once each.
constexpr int MaxMissing = 48, MaxName = 128;
char missing[MaxMissing][MaxName];
int missingCount = 0;

bool sameText(const char* a, const char* b)
{
    u64 i = 0;
    while (a[i] && a[i] == b[i]) {
        ++i;
    }
    return a[i] == b[i];
}

void noteMissing(const char* name, u64 size)
{
    if (size == 0 || size >= MaxName || missingCount == MaxMissing) {
        return;
    }
    char* slot = missing[missingCount];
    for (u64 i = 0; i < size; ++i) {
        slot[i] = name[i];
    }
    slot[size] = 0;
    for (int i = 0; i < missingCount; ++i) {
        if (sameText(missing[i], slot)) {
            return;
        }
    }
    ++missingCount;
}

// Lines "\tlibQt6Widgets.so.6 => not found" of the loader's list.
void readMissing(const char* text, u64 size)
{
    const char* marker = " => not found";
    const u64 markerSize = length(marker);
    u64 line = 0;
    while (line < size) {
        u64 end = line;
        while (end < size && text[end] != '\n') {
            ++end;
        }
        u64 start = line;
        while (start < end && (text[start] == '\t' || text[start] == ' ')) {
            ++start;
        }
        if (end - start > markerSize) {
            const char* tail = text + end - markerSize;
            u64 same = 0;
            while (same < markerSize && tail[same] == marker[same]) {
                ++same;
            }
            if (same == markerSize) {
                noteMissing(text + start, end - start - markerSize);
            }
        }
        line = end + 1;
    }
}

// Asks the system's loader, exactly as it would start `program`, which libraries it cannot
// find: the loader lists them and runs nothing (as ldd does).
void traceLibraries(long program, char** argv, char** environment, long count)
{
    char trace[] = "LD_TRACE_LOADED_OBJECTS=1";
    char* traced[count + 2];
    for (long i = 0; i < count; ++i) {
        traced[i] = environment[i];
    }
    traced[count] = trace;
    traced[count + 1] = nullptr;

    int ends[2];
    if (sys(Pipe2, long(ends), OCloexec) != 0) {
        return;
    }
    const long child = sys(Fork);
    if (child == 0) {
        sys(Dup2, ends[1], 1);
        sys(Dup2, ends[1], 2);
        sys(Execveat, program, long(""), long(argv), long(traced), AtEmptyPath);
        sys(ExitGroup, 127);
    }
    sys(Close, ends[1]);
    u64 got = 0;
    for (;;) {
        const long n =
            child > 0 ? sys(Read, ends[0], long(buffer + got), long(sizeof buffer - got)) : 0;
        if (n <= 0) {
            break;
        }
        got += u64(n);
        if (got == sizeof buffer) {
            readMissing(reinterpret_cast<const char*>(buffer), got);
            got = 0;
        }
    }
    readMissing(reinterpret_cast<const char*>(buffer), got);
    sys(Close, ends[0]);
    if (child > 0) {
        int status = 0;
        sys(Wait4, child, long(&status), 0, 0);
    }
}

// Debian 12's package of each library that the installer and the editor link.
struct Package
{
    const char* library;
    const char* package;
};
const Package Packages[] = {
    {"libQt6Core.so.6", "libqt6core6"},
    {"libQt6Gui.so.6", "libqt6gui6"},
    {"libQt6Widgets.so.6", "libqt6widgets6"},
    {"libQt6Charts.so.6", "libqt6charts6"},
    {"libQt6PrintSupport.so.6", "libqt6printsupport6"},
    {"libQt6OpenGL.so.6", "libqt6opengl6"},
    {"libQt6OpenGLWidgets.so.6", "libqt6openglwidgets6"},
    {"libQt6DBus.so.6", "libqt6dbus6"},
    {"libzip.so.4", "libzip4"},
    {"libxlsxwriter.so.4", "libxlsxwriter4"},
    {"libminizip.so.1", "libminizip1"},
    {"libsqlite3.so.0", "libsqlite3-0"},
    {"libpq.so.5", "libpq5"},
    {"libstdc++.so.6", "libstdc++6"},
    {"libgcc_s.so.1", "libgcc-s1"},
    {"libc.so.6", "libc6"},
    {"libm.so.6", "libc6"},
    {"libGLX.so.0", "libglx0"},
    {"libOpenGL.so.0", "libopengl0"},
    {"libEGL.so.1", "libegl1"},
    {"libxkbcommon.so.0", "libxkbcommon0"},
};

const char* packageOf(const char* library)
{
    for (const Package& known : Packages) {
        if (sameText(known.library, library)) {
            return known.package;
        }
    }
    return nullptr;
}

[[noreturn]] void refuseMissingLibraries()
{
    say("Для установки и работы «Тивранда 1.2» в системе не хватает библиотек: ");
    for (int i = 0; i < missingCount; ++i) {
        say(i ? ", " : "");
        say(missing[i]);
    }
    say(".\n");
    bool unknown = false;
    bool known = false;
    for (int i = 0; i < missingCount; ++i) {
        known = known || packageOf(missing[i]);
        unknown = unknown || !packageOf(missing[i]);
    }
    if (known) {
        say("Их устанавливают пакеты Debian. Установите их от имени администратора (root) и "
            "запустите установку снова:\n    apt-get install");
        for (int i = 0; i < missingCount; ++i) {
            const char* package = packageOf(missing[i]);
            if (package) {
                say(" ");
                say(package);
            }
        }
        say("\n");
    }
    if (unknown) {
        say("Пакет с остальными библиотеками покажет команда «apt-file search ИМЯ_БИБЛИОТЕКИ».\n");
    }
    say("Ничего не установлено.\n");
    leave(1);
}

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
    traceLibraries(image, argv, environment, kept);
    traceLibraries(program, argv, environment, kept);
    sys(Close, program);
    if (missingCount > 0) {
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
