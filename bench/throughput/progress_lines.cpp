// Stands in for rtmpdump: prints $PROGRESS_LINES (default a million)
// rtmpdump-style progress lines, each ended by a bare CR, as fast as it can, then
// one LF-ended line. Its arguments (rtmpdump's options) are ignored.
#include <cstdio>
#include <cstdlib>

int main()
{
    const char* lines = std::getenv("PROGRESS_LINES");
    const long count = lines ? std::atol(lines) : 1000000;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    for (long i = 1; i <= count; ++i) {
        const long tenths = i * 1000 / count;
        std::printf("%ld.%03ld kB / %ld.%02ld sec (%ld.%ld%%)\r", i, i % 1000, i / 100, i % 100, tenths / 10,
                    tenths % 10);
    }
    std::printf("Download complete\n");
    return 0;
}
