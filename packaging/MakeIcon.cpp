// Build step: the editor's drawn icon as a PNG for the desktop menu of the Debian package.
#include "editor/shell/Pictures.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: dorvant_make_icon OUTPUT.png\n", stderr);
        return 2;
    }
    const QPixmap picture = dorvant::EditorIcon().pixmap(128, 128);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "dorvant_make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
