#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// What an end-to-end test needs installed, said with the Debian package that
// holds it, for the reason a test is skipped.
struct ProgramInPackage {
    const char* program;
    const char* package;
};

// "PROGRAM (Debian package PACKAGE)" for each program not found on PATH.
QStringList missingPrograms(std::initializer_list<ProgramInPackage> programs);
// "not installed: " and the list; empty when nothing is missing.
QString notInstalledReason(const QStringList& missing);
