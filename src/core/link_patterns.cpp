#include "core/link_patterns.h"

#include <QFile>

namespace {

// The service's own hosts: the site rutube.ru, the media servers
// video-N-M.rutube.ru and the descriptor hosts bl.rutube.ru, bl2.rutube.ru, ...
// The descriptor host keeps its dots bare (they match any character), as the
// table has always had it.
constexpr const char16_t* kBuiltInEntries[] = {
    uR"re(exp_rutube_link_v ^\s*(?:http://)?rutube\.ru/tracks/\d{2,}\.html\?v=([a-z0-9]+).*$)re",
    uR"re(exp_http_link ^\s*(?:http://)?video-\d{1,2}-\d{1,2}\.rutube\.ru/.+/movies/(.+)-\d{1,}\.(flv|iflv|mp4).+$)re",
    uR"re(exp_rtmp_link ^\s*(rtmp://video-\d{1,3}-\d{1,3}\.rutube\.ru:?\d{0,5}/)(rutube_vod_\d{1,2}(?:/_definst_)?/|vod/|rutube/)(mp4:.+/([a-z0-9]+)\.mp4.+)$)re",
    uR"re(exp_xml_link ^\s*(?:http://)?bl\d?.rutube.ru/(.+)\.(?:xml|flv|iflv|mp4)\s*$)re",
    // After the four older kinds, so that they classify as they always have.
    uR"re(exp_rutube_video ^\s*https?://rutube\.ru/(?:video/private/|video/|live/video/|shorts/|play/embed/|video/embed/|embed/)([0-9a-z]{32}|(?<=embed/)\d+)(?:[/?#].*)?\s*$)re",
    uR"re(exp_rutube_list ^\s*https?://rutube\.ru/(?:plst/\d+|channel/\d+(?:/videos)?|video/person/\d+|tags/video/\d+|metainfo/tv/\d+)/?(?:[?#].*)?\s*$)re",
};

qsizetype sortedPosition(const QStringList& names, const QString& kind, bool* found)
{
    qsizetype lo = 0;
    qsizetype hi = names.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = QString::compare(names.at(mid), kind, Qt::CaseInsensitive);
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *found = false;
    return lo;
}

}  // namespace

LinkPatternTable LinkPatternTable::builtIn()
{
    LinkPatternTable table;
    for (const char16_t* entry : kBuiltInEntries)
        table.append(QString::fromUtf16(entry));
    return table;
}

QString LinkPatternTable::name(qsizetype i) const
{
    const QString& e = m_entries.at(i);
    const qsizetype space = e.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : e.left(space);
}

QString LinkPatternTable::expression(qsizetype i) const
{
    const QString& e = m_entries.at(i);
    const qsizetype space = e.indexOf(QLatin1Char(' '));
    return e.mid(space < 0 ? 1 : space + 1);
}

QString LinkPatternTable::expressionOf(const QString& kind) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (QString::compare(name(i), kind, Qt::CaseInsensitive) == 0)
            return expression(i);
    }
    return {};
}

bool SniffedKinds::add(const QString& kind)
{
    bool found = false;
    const qsizetype at = sortedPosition(m_names, kind, &found);
    if (found)
        return false;
    m_names.insert(at, kind);
    return true;
}

bool SniffedKinds::remove(const QString& kind)
{
    bool found = false;
    const qsizetype at = sortedPosition(m_names, kind, &found);
    if (!found)
        return false;
    m_names.removeAt(at);
    return true;
}

void SniffedKinds::set(const QString& kind, bool on)
{
    if (on)
        add(kind);
    else
        remove(kind);
}

bool SniffedKinds::contains(const QString& kind) const
{
    bool found = false;
    sortedPosition(m_names, kind, &found);
    return found;
}

void fillSniffedKinds(SniffedKinds& kinds, const SniffSwitches& switches)
{
    if (switches.rutube)
        kinds.add(kKindRutubeLink);
    if (switches.http)
        kinds.add(kKindHttpLink);
    if (switches.rtmp)
        kinds.add(kKindRtmpLink);
    if (switches.xml)
        kinds.add(kKindXmlLink);
    if (switches.rutubeVideo)
        kinds.add(kKindRutubeVideo);
    if (switches.rutubeList)
        kinds.add(kKindRutubeList);
}

LinkPatternTable parseLinkPatterns(const QByteArray& text)
{
    LinkPatternTable table;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && text.at(end) != '\n' && text.at(end) != '\r')
            ++end;
        QByteArrayView line(text.constData() + pos, end - pos);
        // A byte-order mark opens every file an editor saved with one; two such
        // files joined with cat put one inside, at the start of a line.
        while (line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        if (!line.isEmpty() && line.front() != ';' && line.front() != '#')
            table.append(QString::fromUtf8(line));
        pos = end;
        if (pos < size && text.at(pos) == '\r') {
            ++pos;
            if (pos < size && text.at(pos) == '\n')
                ++pos;
        } else if (pos < size) {
            ++pos;
        }
    }
    return table;
}

LoadedLinkPatterns loadLinkPatterns(const QString& path)
{
    LoadedLinkPatterns loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.table = LinkPatternTable::builtIn();
        loaded.usedBuiltIn = true;
        return loaded;
    }
    loaded.table = parseLinkPatterns(file.readAll());
    return loaded;
}
