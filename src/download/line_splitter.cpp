#include "download/line_splitter.h"

namespace {

// The length of `bytes` without a UTF-8 sequence cut off at its end, so that an
// unfinished line does not show a replacement character where a read split a
// character in two.
qsizetype completeUtf8Length(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    qsizetype lead = size;
    int continuation = 0;
    while (lead > 0 && continuation < 3 && (static_cast<uchar>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0)
        return size;
    const auto first = static_cast<uchar>(bytes[lead - 1]);
    int needed = 0;
    if (first >= 0xF0)
        needed = 3;
    else if (first >= 0xE0)
        needed = 2;
    else if (first >= 0xC0)
        needed = 1;
    return needed > continuation ? lead - 1 : size;
}

bool isSpecial(char c)
{
    return c == '\r' || c == '\n' || c == '\0';
}

}  // namespace

void LineSplitter::feed(QByteArrayView bytes, std::vector<OutputLine>& out)
{
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (p == end)
        return;
    if (m_afterCr) {
        m_afterCr = false;
        if (*p == '\n')
            ++p;
    }

    bool pendingGrew = false;
    while (p < end) {
        const char* stop = p;
        while (stop < end && !isSpecial(*stop))
            ++stop;
        if (stop == end) {
            m_pending.append(p, stop - p);
            pendingGrew = pendingGrew || stop > p;
            break;
        }

        const char c = *stop;
        if (c == '\0') {
            m_pending.append(p, stop - p);
            pendingGrew = pendingGrew || stop > p;
            p = stop + 1;
            continue;
        }

        // A line ends here. Most lines arrive whole, so decode them straight
        // from the read.
        if (m_pending.isEmpty()) {
            out.push_back({QString::fromUtf8(p, stop - p), otEntireLine});
        } else {
            m_pending.append(p, stop - p);
            out.push_back({QString::fromUtf8(m_pending), otEntireLine});
            m_pending.resize(0);
        }
        pendingGrew = false;
        p = stop + 1;
        if (c == '\r') {
            if (p == end)
                m_afterCr = true;
            else if (*p == '\n')
                ++p;
        }
    }

    if (pendingGrew) {
        const qsizetype complete = completeUtf8Length(m_pending);
        if (complete > 0)
            out.push_back({QString::fromUtf8(m_pending.constData(), complete), otBeginningOfLine});
    }
}

void LineSplitter::reset()
{
    m_pending.clear();
    m_afterCr = false;
}
