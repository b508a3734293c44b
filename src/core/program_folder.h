#pragma once

#include <QString>
#include <QStringList>

// Where the program keeps its files. Portable when a kovinta.ini already stands
// beside the executable: that folder holds everything and is the default save
// folder. Otherwise $XDG_CONFIG_HOME/kovinta/ holds the settings, the log and the
// user's own pattern and language files, files the program ships are read from
// the installed data folder, and downloads go to the user's Downloads folder.
struct ProgramFolder {
    QString dir;                // ends in '/'
    bool portable = false;
    QString saveDir;            // default save folder, ends in '/'
    QStringList shippedDirs;    // folders of shipped data files, searched in order

    static ProgramFolder locate(const QString& executableDir);

    // `dir` + name when that file exists, else the first shipped copy, else
    // `dir` + name (so that a caller's "missing" message names the user's file).
    QString dataFile(const QString& name) const;
    // Creates `dir` when it does not exist yet (before the first write).
    bool ensureExists() const;
};
