#pragma once

// The stub's few words with the kernel and the user: system calls without a C library, and
// messages on standard error.
namespace stub {

using u64 = unsigned long;
using u32 = unsigned int;
using u8 = unsigned char;

long sys(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0);

constexpr long Read = 0, Write = 1, Close = 3, Fstat = 5, RtSigaction = 13, Dup2 = 33, Alarm = 37,
               Fork = 57, Wait4 = 61, Readlink = 89, Getrlimit = 97, Sigaltstack = 131,
               Setrlimit = 160, ExitGroup = 231, Openat = 257, Pipe2 = 293, MemfdCreate = 319,
               Execveat = 322;
constexpr long AtFdCwd = -100, AtEmptyPath = 0x1000, MfdCloexec = 1, OCloexec = 02000000;
constexpr long RlimitCpu = 0;

u64 length(const char* text);
bool sameText(const char* a, const char* b);
void say(const char* text);
void sayNumber(u64 value);
[[noreturn]] void leave(int code);

} // namespace stub
