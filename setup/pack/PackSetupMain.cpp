// Build step: setup-bare, the editor, the uninstaller and Nastr.ini become `setup`.
#include "common/platform/AtomicSave.h"
#include "setup/pack/PayloadPacker.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace dorvant;

namespace {

// Reads a whole file into memory. A failure is reported here with path and reason, so callers only
// have to return their exit code.
bool readFile(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dorvant_pack_setup: cannot read %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The first entry is the program's own name: 6 entries are the five required operands, 7 add
    // the stub.
    if (args.size() != 6 && args.size() != 7) {
        std::fprintf(stderr, "usage: dorvant_pack_setup SETUP-BARE EDITOR UNINSTALLER "
                             "NASTR.INI OUTPUT [STUB]\n");
        return 2;
    }
    // Filled in command-line order, parts[0] from args[1] up to parts[3] from args[4]; the
    // PackInstaller call below relies on this order.
    QByteArray parts[4];
    for (int i = 0; i < 4; ++i) {
        if (!readFile(args.at(i + 1), parts[i])) {
            return 1;
        }
    }
    QByteArray stub;
    // The size test must come first, as args.at(6) is out of range without a seventh entry. The
    // stub then stays empty, which PackInstaller takes as packing without one.
    if (args.size() == 7 && !readFile(args.at(6), stub)) {
        return 1;
    }
    QByteArray packed;
    PayloadLayout layout;
    QString error;
    if (!PackInstaller(parts[0], parts[1], parts[2], parts[3], packed, layout, error, stub)) {
        std::fprintf(stderr, "dorvant_pack_setup: %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(error));
        return 1;
    }
    // Writing starts only after packing succeeded, so an earlier error leaves an existing output
    // file as it was.
    if (!SaveWholeFile(args.at(5), packed, error)) {
        std::fprintf(stderr, "dorvant_pack_setup: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // Gives the output the bare installer's permissions, so that an executable input yields an
    // executable setup.
    QFile::setPermissions(args.at(5), QFile::permissions(args.at(1)));
    if (!stub.isEmpty()) {
        std::printf("setup: a stub of %lld bytes checks the file before the installer runs\n",
                    static_cast<long long>(stub.size()));
    }
    std::printf("setup: PayloadOffset %llu, ProgramSize %llu, UninstallerSize %llu, "
                "SettingsSize %llu, %llu blocks, SHA-256 %s\n",
                static_cast<unsigned long long>(layout.offset),
                static_cast<unsigned long long>(layout.programSize),
                static_cast<unsigned long long>(layout.uninstallerSize),
                static_cast<unsigned long long>(layout.settingsSize),
                static_cast<unsigned long long>(layout.totalBlocks()),
                layout.digest.toHex().constData());
    return 0;
}
