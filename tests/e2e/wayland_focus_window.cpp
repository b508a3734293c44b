// A plain window for the Wayland desktop tests: another program that takes the
// focus away from Kovinta. Its title is the first argument.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("focus"));
    window.resize(320, 200);
    window.show();
    return app.exec();
}
