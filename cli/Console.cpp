#include "cli/Console.h"

#include "common/text/JsonStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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

int finishJson(JsonStream& json)
{
    if (!json.flush()) {
        return fail(QStringLiteral("не удалось вывести результат: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return 0;
}

bool isHelpRequest(const QStringList& args)
{
    return args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
}

} // namespace dorvant::cli
