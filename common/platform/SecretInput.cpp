/*
 * Reads one line from standard input, with echo switched off around the reading when that is a
 * terminal.
 */
#include "common/platform/SecretInput.h"

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace dorvant {

bool InputIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool ReadSecretLine(const QString& prompt, QByteArray& out, QString& error)
{
    const bool terminal = InputIsTerminal();
    termios saved{};
    if (terminal) {
        const QByteArray text = prompt.toUtf8();
        // The prompt goes to standard error, so redirected standard output stays free of it.
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    out.clear();
    bool ended = false;
    for (;;) {
        char c = 0;
        // One byte at a time through read(), so whatever follows the line break stays in the input
        // for the next call.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A last line without a line break still counts; an empty line ended by one is a
            // valid, empty answer.
            ended = out.isEmpty();
            break;
        }
        if (c == '\n') {
            break;
        }
        out.append(c);
    }
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    // Input with "\r\n" line ends leaves a "\r" here.
    if (out.endsWith('\r')) {
        out.chop(1);
    }
    if (ended) {
        error = QStringLiteral("пароль не введён");
        return false;
    }
    return true;
}

} // namespace dorvant
