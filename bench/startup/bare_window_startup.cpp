// The yardstick: a bare Qt Widgets window of the same size, measured the same way.
#include "idle_probe.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    // With --label the window shows one line of text, which loads the font database
    // as every window with text must.
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0)
        (new QVBoxLayout(&window))->addWidget(new QLabel(QStringLiteral("Kovinta"), &window));
    window.resize(548, 333);
    window.show();
    QTimer::singleShot(0, &app, reportIdleAndQuit);
    return app.exec();
}
