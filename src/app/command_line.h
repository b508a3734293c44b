#pragma once

#include "core/taken_links.h"

#include <QString>
#include <QStringList>

// What the program was asked to do by its arguments.
struct CommandLine {
    enum class Mode { Window, Help, Version, Download, Error };
    Mode mode = Mode::Window;
    bool startHidden = false;  // "--tray" as the first argument
    QStringList links;         // --download LINK [LINK...], in order
    // -i FILE (--input-file FILE), each given: files of links, one a line,
    // downloaded after `links`; "-" is the standard input.
    QStringList inputFiles;
    QString saveName;          // --save NAME
    bool saveGiven = false;    // --save came, even with an empty NAME
    bool noMetadata = false;   // --no-metadata: the files without tags and cover
    QString error;             // Mode::Error: what was wrong
    // Mode::Window: the arguments that are not the program's or Qt's options;
    // those that are links of a known kind join the download queue (the
    // window decides), the others change nothing.
    QStringList ignored;
};

CommandLine parseCommandLine(const QStringList& arguments);  // arguments without the program name

// What a later start hands to the running window: "show" or "tray" on the
// first line, then each argument that may be a link on a line of its own.
QByteArray handOverRequest(bool startHidden, const QStringList& candidates);
struct HandOver {
    bool show = false;
    QStringList links;
};
HandOver parseHandOverRequest(const QByteArray& request);
// The running program's answer to a later start that handed links over: one
// line for the terminal, empty when nothing was handed.
QByteArray handOverAnswer(const TakenLinks& taken);
QString usageText();

// True when Qt can open a window: a display is named, or a platform is chosen.
bool displayAvailable(const QStringList& arguments);
