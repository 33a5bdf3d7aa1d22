/*
 * Finds the shared libraries a program would miss by having the system's loader list them instead
 * of starting the program. traceLibraries runs it in a child process and reads the list through a
 * pipe. Missing names gather in one static table shared by all calls, so tracing several programs
 * gives a single list without repeats. The caller traces first, then asks for the count and, when
 * it is not zero, ends the process with the message naming libraries and packages.
 */
#include "setup/stub/StubLibraries.h"

namespace stub {

namespace {

// Libraries the loader reported missing, once each.
constexpr int MaxMissing = 48, MaxName = 128;
// Only the first missingCount entries are valid; the slot after them may hold a rejected
// duplicate.
char missing[MaxMissing][MaxName];
int missingCount = 0;

void noteMissing(const char* name, u64 size)
{
    // The size must leave room for the closing zero, so the longest name kept has 127 characters.
    if (size == 0 || size >= MaxName || missingCount == MaxMissing) {
        return;
    }
    // The name is copied before the comparison because it is a piece of a line without a closing
    // zero. A duplicate leaves missingCount alone, and the next name overwrites the slot.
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
        // At least one character must remain before the marker. A trimmed "libzip.so.4 => not
        // found" has 24 characters, the marker 13, which leaves the 11 of the name.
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

} // namespace

void traceLibraries(long program, char** argv, char** environment, long count, u8* scratch,
                    u64 scratchSize)
{
    // With this variable set, glibc's loader prints the libraries it resolves and exits without
    // running the program's own code.
    char trace[] = "LD_TRACE_LOADED_OBJECTS=1";
    char* traced[count + 2];
    for (long i = 0; i < count; ++i) {
        traced[i] = environment[i];
    }
    traced[count] = trace;
    traced[count + 1] = nullptr;

    int ends[2];
    // The close-on-exec flag keeps the original pipe ends out of the traced program; the copies
    // made by Dup2 do not inherit it and stay open.
    if (sys(Pipe2, long(ends), OCloexec) != 0) {
        return;
    }
    const long child = sys(Fork);
    if (child == 0) {
        sys(Dup2, ends[1], 1);
        sys(Dup2, ends[1], 2);
        sys(Execveat, program, long(""), long(argv), long(traced), AtEmptyPath);
        // Reached only when the exec failed; the child must end here, or it would go on as a
        // second copy of the stub.
        sys(ExitGroup, 127);
    }
    // The parent's write end must be closed before reading, otherwise the read would never see the
    // end of the pipe.
    sys(Close, ends[1]);
    u64 got = 0;
    for (;;) {
        // A failed fork gives a negative child, which counts as an empty list.
        const long n =
            child > 0 ? sys(Read, ends[0], long(scratch + got), long(scratchSize - got)) : 0;
        if (n <= 0) {
            break;
        }
        got += u64(n);
        if (got == scratchSize) {
            readMissing(reinterpret_cast<const char*>(scratch), got);
            got = 0;
        }
    }
    readMissing(reinterpret_cast<const char*>(scratch), got);
    sys(Close, ends[0]);
    // Waits only after the pipe is drained: a child blocked on a full pipe would never exit.
    if (child > 0) {
        int status = 0;
        sys(Wait4, child, long(&status), 0, 0);
    }
}

int missingLibraryCount()
{
    return missingCount;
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
    // Both flags can be set: one library from the table and one outside it bring the install
    // command as well as the search hint.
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

} // namespace stub
