// Build step: the editor's drawn icon as a PNG of one size, for the desktop menu of the Debian
// package and for the shortcuts that the installer makes, or as the scalable SVG of the
// desktop's icon theme, drawn by the same code.
#include "editor/shell/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

bool writeSvg(const QString& output)
{
    QSvgGenerator svg;
    svg.setFileName(output);
    svg.setSize(QSize(64, 64));
    svg.setViewBox(QRect(0, 0, 64, 64));
    svg.setTitle(QStringLiteral("Тивранда 1.2"));
    QPainter p;
    if (!p.begin(&svg)) {
        return false;
    }
    p.setRenderHint(QPainter::Antialiasing);
    dorvant::PaintTurnout(p);
    return p.end() && QFileInfo(output).size() > 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: dorvant_make_icon OUTPUT.png SIZE | OUTPUT.svg scalable\n", stderr);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(output).absolutePath());
    bool written = false;
    if (output.endsWith(QStringLiteral(".svg"))) {
        written = writeSvg(output);
    } else {
        const int size = QByteArray(argv[2]).toInt();
        const QPixmap picture =
            size > 0 ? dorvant::EditorIcon().pixmap(size, size).scaled(size, size) : QPixmap();
        written = !picture.isNull() && picture.save(output, "PNG");
    }
    if (!written) {
        std::fprintf(stderr, "dorvant_make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
