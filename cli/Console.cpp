#include "cli/Console.h"

#include <cstdio>

namespace dorvant::cli {

namespace {
void print(std::FILE* stream, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stream);
    std::fflush(stream);
}
} // namespace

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
    printErr(QStringLiteral("dorvant-cli: ") + message + QLatin1Char('\n'));
    return 1;
}

bool isHelpRequest(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

} // namespace dorvant::cli
