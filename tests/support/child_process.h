#pragma once

#include <QProcess>

#include <memory>

// The children a test starts: each dies with the test process should the test
// crash, and is stopped by its own process id.
namespace child_process {

// `process` gets SIGKILL when the test process dies, also when that happened
// before it started. With `ownGroup` it leads a process group of its own, so
// that what it starts in turn can be stopped with it.
void dieWithTest(QProcess& process, bool ownGroup = false);

// SIGTERM to the process's own id, `graceMs` for it to end, then SIGKILL; waits
// for it either way.
void stop(QProcess& process, int graceMs);
// The same, and the process object goes.
void stop(std::unique_ptr<QProcess>& process, int graceMs);

}  // namespace child_process
