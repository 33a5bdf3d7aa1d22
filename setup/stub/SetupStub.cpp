// The first program in `setup`. The system's loader needs every byte of a program before any
// of its code runs, so a setup cut inside the installer's image used to die in the loader
// without a word. This stub is a few hundred bytes of code with no library: it checks the
// size of its file, then runs the installer image that follows it from memory, telling it
// where the payload is. Linux x86-64 only; other builds pack the installer without it.
#include "setup/stub/StubBlock.h"

namespace {

using u64 = unsigned long;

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

constexpr long Write = 1, Fstat = 5, Readlink = 89, Openat = 257, Sendfile = 40, MemfdCreate = 319,
               Execveat = 322, ExitGroup = 231;
constexpr long AtFdCwd = -100, AtEmptyPath = 0x1000, MfdCloexec = 1;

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

} // namespace

extern "C" {

// The packing step fills the numbers in place.
__attribute__((used)) volatile dorvant::StubBlock DorvantStubBlock = {
    {DORVANT_STUB_MARKER}, 0, 0, 0};

[[noreturn]] void StubMain(long* stack)
{
    const long argc = stack[0];
    char** argv = reinterpret_cast<char**>(stack + 1);
    char** envp = argv + argc + 1;

    const char* name = "DORVANT_SETUP_FILE=";
    char path[4096 + 32];
    u64 prefix = 0;
    for (; name[prefix]; ++prefix) {
        path[prefix] = name[prefix];
    }
    const long got = sys(Readlink, long("/proc/self/exe"), long(path + prefix), 4095);
    if (got <= 0) {
        say("Не удалось прочитать файл установки.\n");
        leave(1);
    }
    path[prefix + u64(got)] = 0;
    const char* file = path + prefix;

    const long fd = sys(Openat, AtFdCwd, long("/proc/self/exe"), 0);
    unsigned char info[144];
    if (fd < 0 || sys(Fstat, fd, long(info)) != 0) {
        say("Не удалось прочитать файл установки «");
        say(file);
        say("».\n");
        leave(1);
    }
    const u64 size = *reinterpret_cast<const u64*>(info + 48); // st_size
    const u64 total = DorvantStubBlock.totalSize;
    if (size != total || total == 0) {
        say("Файл установки «");
        say(file);
        say("» повреждён: в нём ");
        sayNumber(size);
        say(" байт вместо ");
        sayNumber(total);
        say(size < total ? " (файл обрезан)" : "");
        say(". Ничего не установлено.\n");
        leave(1);
    }

    const long image = sys(MemfdCreate, long("setup"), MfdCloexec);
    long offset = long(DorvantStubBlock.imageOffset);
    u64 left = DorvantStubBlock.imageSize;
    while (image >= 0 && left > 0) {
        const long sent = sys(Sendfile, image, fd, long(&offset), long(left));
        if (sent <= 0) {
            break;
        }
        left -= u64(sent);
    }
    if (image < 0 || left > 0) {
        say("Не удалось запустить программу установки из «");
        say(file);
        say("».\n");
        leave(1);
    }

    // The installer reads its payload from this file; any value of the caller's is dropped.
    long count = 0;
    while (envp[count]) {
        ++count;
    }
    char* environment[count + 2];
    long kept = 0;
    environment[kept++] = path;
    for (long i = 0; i < count; ++i) {
        u64 same = 0;
        while (name[same] && envp[i][same] == name[same]) {
            ++same;
        }
        if (name[same]) {
            environment[kept++] = envp[i];
        }
    }
    environment[kept] = nullptr;
    sys(Execveat, image, long(""), long(argv), long(environment), AtEmptyPath);
    say("Не удалось запустить программу установки из «");
    say(file);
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
