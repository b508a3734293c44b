#pragma once

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <ctime>

// Prints the monotonic clock and the resident memory once the event loop is idle,
// then ends the program; the benchmark's driver subtracts its own start time.
inline void reportIdleAndQuit()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long rssKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                rssKb = line.mid(6).trimmed().split(' ').first().toLong();
    }
    std::printf("idle_ns=%lld rss_kb=%ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, rssKb);
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
