#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Mode { Window, Help, Version, Download, Error };
    Mode mode = Mode::Window;
    bool startHidden = false;  // "--tray" as the first argument
    QStringList links;         // --download LINK [LINK...], in order
    QString saveName;          // --save NAME
    bool saveGiven = false;    // --save came, even with an empty NAME
    QString error;             // Mode::Error: what was wrong
    QStringList ignored;       // Mode::Window: arguments that change nothing
};

CommandLine parseCommandLine(const QStringList& arguments);  // arguments without the program name
QString usageText();

// True when Qt can open a window: a display is named, or a platform is chosen.
bool displayAvailable(const QStringList& arguments);
