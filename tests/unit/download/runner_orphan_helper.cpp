// Runs one tool (its program and arguments are this helper's) through
// ProcessRunner and prints the tool's process id once the tool has printed its
// first line (so it is past exec). The process runner's
// test kills this helper with SIGKILL and checks that the tool dies with it.
#include "download/process_runner.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ProcessRunner runner;
    bool announced = false;
    QObject::connect(&runner, &ProcessRunner::newLine, &app, [&](const QString&, OutputType type) {
        if (announced || type != otEntireLine)
            return;
        announced = true;
        std::printf("%lld\n", static_cast<long long>(runner.processId()));
        std::fflush(stdout);
    });
    QObject::connect(&runner, &ProcessRunner::terminated, &app, [](int exitCode) {
        QCoreApplication::exit(exitCode == 0 ? 3 : exitCode);
    });
    // The tool and its arguments as this helper got them.
    const QStringList arguments = QCoreApplication::arguments();
    ToolCommandBuilder command(arguments.at(1));
    for (const QString& argument : arguments.mid(2))
        command.value(argument);
    if (!runner.start(command.command()))
        return 2;
    return app.exec();
}
