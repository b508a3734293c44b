#include "child_process.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace child_process {

void dieWithTest(QProcess& process, bool ownGroup)
{
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, ownGroup] {
        if (ownGroup)
            ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test died between the fork and the line above.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

void stop(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void stop(std::unique_ptr<QProcess>& process, int graceMs)
{
    if (process)
        stop(*process, graceMs);
    process.reset();
}

}  // namespace child_process
