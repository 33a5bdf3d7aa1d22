/*
 * Makes raw x86-64 Linux system calls and builds the stub's messages and exit on them, with no C
 * library; sys hands back the kernel's result as it is, a negative error number on failure.
 */
#include "setup/stub/StubSystem.h"

namespace stub {

long sys(long number, long a, long b, long c, long d, long e)
{
    long result;
    register long r10 asm("r10") = d;
    register long r8 asm("r8") = e;
    // The instruction itself overwrites rcx and r11, and the kernel may touch memory behind the
    // pointers passed.
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
}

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
    // Runs once even for zero, which prints "0".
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

bool sameText(const char* a, const char* b)
{
    u64 i = 0;
    while (a[i] && a[i] == b[i]) {
        ++i;
    }
    return a[i] == b[i];
}

} // namespace stub
