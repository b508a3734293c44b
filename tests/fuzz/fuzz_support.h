#pragma once

// What the fuzz targets share: the report of a broken property, and a tool's
// output cut into lines the way the process runner hands it over, read by read.

#include "download/line_splitter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

[[noreturn]] inline void fail(const char* target, const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "%s: %s: [%s]\n", target, what, detail.toUtf8().toPercentEncoding(" :/=.,()%").constData());
    std::abort();
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// `output` fed to a splitter in reads whose sizes follow from `seed` (1 to 64
// bytes, or all at once for seed 0), as a pipe hands it over in pieces.
inline std::vector<OutputLine> splitInReads(QByteArrayView output, std::uint8_t seed)
{
    LineSplitter splitter;
    std::vector<OutputLine> lines;
    if (seed == 0) {
        splitter.feed(output, lines);
        return lines;
    }
    std::uint32_t state = seed;
    qsizetype at = 0;
    while (at < output.size()) {
        state = state * 1103515245u + 12345u;
        const qsizetype size = std::min<qsizetype>(1 + (state >> 16) % 64, output.size() - at);
        splitter.feed(output.sliced(at, size), lines);
        at += size;
    }
    return lines;
}

}  // namespace fuzz
