#include "cli/Console.h"

#include "common/platform/SystemError.h"
#include "common/text/JsonStream.h"
#include "editor/database/Passwords.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace dorvant::cli {

namespace {

int g_outError = 0;          // the first reason standard output failed
bool g_outErrorTold = false; // "ошибка записи" was printed already

void noteOutError()
{
    if (g_outError == 0) {
        g_outError = errno != 0 ? errno : EIO;
    }
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    errno = 0;
    const bool written = std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()),
                                     stream) == static_cast<size_t>(utf8.size()) &&
                         std::fflush(stream) == 0;
    if (!written && stream == stdout) {
        noteOutError();
    }
}

} // namespace

void guardStandardStreams()
{
    // A stream the caller closed is held by a descriptor that refuses writes, so no file
    // the command opens can take its number and receive its output; writing to it fails
    // as writing to the closed stream would.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                ::dup2(held, fd);
                ::close(held);
            }
        }
    }
}

int outputFailed()
{
    noteOutError();
    if (!g_outErrorTold) {
        g_outErrorTold = true;
        printErr(QStringLiteral("dorvant-cli: ошибка записи в стандартный вывод: %1\n")
                     .arg(SystemErrorText(g_outError)));
    }
    return 1;
}

int finishOutput(int code)
{
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || g_outError != 0) {
        outputFailed();
        return code != 0 ? code : 1;
    }
    return code;
}

void printOut(const QString& text)
{
    print(stdout, text);
}

void printErr(const QString& text)
{
    print(stderr, text);
}

int fail(const QString& message)
{
    // An argument echoed back may be a database address with its password.
    printErr(QStringLiteral("dorvant-cli: ") + MaskPasswords(message) + QLatin1Char('\n'));
    return 1;
}

int finishJson(JsonStream& json)
{
    errno = 0;
    return json.flush() ? 0 : outputFailed();
}

bool isHelpRequest(const QStringList& args)
{
    for (const QString& arg : args) {
        if (arg == QLatin1String("--")) {
            return false; // what follows is a value, even "--help"
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            return true;
        }
    }
    return false;
}

} // namespace dorvant::cli
