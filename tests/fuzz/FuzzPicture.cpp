// The check of a picture before it is attached: any bytes in a file are a readable picture
// or one reason, and the reason names the file.
#include "tests/fuzz/FuzzSupport.h"

#include "editor/word/PhotoPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString& picturePath()
{
    static const auto dir = std::make_unique<QTemporaryDir>();
    static const QString path = dir->filePath(QStringLiteral("снимок.jpg"));
    DORVANT_FUZZ_REQUIRE(dir->isValid());
    return path;
}

} // namespace

DORVANT_FUZZ_TARGET(FuzzPicture)
{
    // Decoding is the cost of every run: larger inputs only slow fuzzing down.
    if (size > dorvant::fuzz::kMaxInput) {
        return 0;
    }
    const QString& path = picturePath();
    {
        QFile file(path);
        DORVANT_FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        DORVANT_FUZZ_REQUIRE(file.write(reinterpret_cast<const char*>(data),
                                        static_cast<qint64>(size)) == qint64(size));
    }
    const QStringList problems = dorvant::PictureProblems({path});
    DORVANT_FUZZ_REQUIRE(problems.size() <= 1);
    DORVANT_FUZZ_REQUIRE(problems.isEmpty() ||
                         problems.front().contains(QStringLiteral("снимок.jpg")));
    return 0;
}
