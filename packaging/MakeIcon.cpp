// Build step: the editor's drawn icon as a PNG of one size, for the desktop menu of the Debian
// package and for the shortcuts that the installer makes.
#include "editor/shell/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: dorvant_make_icon OUTPUT.png SIZE\n", stderr);
        return 2;
    }
    const int size = QByteArray(argv[2]).toInt();
    const QPixmap picture =
        size > 0 ? dorvant::EditorIcon().pixmap(size, size).scaled(size, size) : QPixmap();
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(output).absolutePath());
    if (picture.isNull() || !picture.save(output, "PNG")) {
        std::fprintf(stderr, "dorvant_make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
