#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Тивранда 1.2"));
    window.resize(872, 684);
    window.show();
    return app.exec();
}
