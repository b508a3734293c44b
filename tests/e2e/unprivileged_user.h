#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// Desktops that refuse root (sway) or want a user's session (GNOME Shell) run
// as `nobody` when the test is root: in a scratch folder that user owns, every
// program of theirs started through setpriv. A test that is not root runs them
// as itself.
namespace unprivileged_user {

// False when the test is root and there is no user to run them as.
bool available();

// A scratch folder `prefix`-XXXXXX below the system's temporary folder (not the
// test's private home: that may lie in folders nobody cannot enter), readable
// by all, with home/ and runtime/ (closed to others, as a login makes it).
// Empty when it could not be made.
QString makeScratch(const QString& prefix);
QString runtimeDir(const QString& scratch);

// Hands `path` and everything below it to the user.
void giveTo(const QString& path);

// The environment of a program in `scratch`: the user's home and runtime
// folder there, a plain PATH and locale, nothing of the test's own.
QProcessEnvironment environment(const QString& scratch);

// `program` run as the user in `scratch`, its output and errors merged, dying
// with the test; null when it did not start.
std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment, const QString& scratch);

}  // namespace unprivileged_user
