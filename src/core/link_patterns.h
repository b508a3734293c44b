#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// The four link kinds the program acts on. Dispatch compares these names exactly;
// look-ups in the pattern table ignore letter case.
inline constexpr QLatin1String kKindRutubeLink("exp_rutube_link_v");  // a track page
inline constexpr QLatin1String kKindHttpLink("exp_http_link");        // a media file on a media server
inline constexpr QLatin1String kKindRtmpLink("exp_rtmp_link");        // an RTMP stream on a media server
inline constexpr QLatin1String kKindXmlLink("exp_xml_link");          // a track descriptor
// Today's video page (video/<id>/, private, live, embedded): resolved through the
// service's JSON API to an HLS stream that ffmpeg saves.
inline constexpr QLatin1String kKindRutubeVideo("exp_rutube_video");
// A list of videos (playlist, channel, a person's videos, tag, TV series): its
// pages are read through the JSON API and every video goes to the queue.
inline constexpr QLatin1String kKindRutubeList("exp_rutube_list");

// The user's pattern file in the program folder.
inline constexpr QLatin1String kLinkPatternFileName("regexp.txt");

// The ordered table of link patterns: each entry is a kind name, one space, and a
// PCRE expression. Entries are kept exactly as read; nothing is validated until an
// expression is used.
class LinkPatternTable final {
public:
    // The built-in entries, in classification order: track page, HTTP, RTMP,
    // descriptor, today's video page, then a list of videos.
    static LinkPatternTable builtIn();

    void append(const QString& entry) { m_entries.append(entry); }
    void clear() { m_entries.clear(); }

    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QString& entry(qsizetype i) const { return m_entries.at(i); }
    const QStringList& entries() const { return m_entries; }

    // Text before the first space; empty for an entry without a space.
    QString name(qsizetype i) const;
    // Text after the first space; for an entry without a space, the entry less its
    // first character (the way the name/value split has always read such lines).
    QString expression(qsizetype i) const;
    // Expression of the first entry whose name equals `name` regardless of letter
    // case; empty when there is none.
    QString expressionOf(const QString& name) const;

    friend bool operator==(const LinkPatternTable&, const LinkPatternTable&) = default;

private:
    QStringList m_entries;
};

// The kind names the clipboard watcher tries, sorted without regard to letter case,
// each at most once (compared without regard to case).
class SniffedKinds final {
public:
    // Adds `kind` unless present; true when it was added.
    bool add(const QString& kind);
    // Removes `kind` if present; true when it was removed.
    bool remove(const QString& kind);
    // A clipboard check box: present when on, absent when off.
    void set(const QString& kind, bool on);
    bool contains(const QString& kind) const;
    void clear() { m_names.clear(); }

    qsizetype count() const { return m_names.size(); }
    bool isEmpty() const { return m_names.isEmpty(); }
    const QString& at(qsizetype j) const { return m_names.at(j); }
    const QStringList& names() const { return m_names; }

private:
    QStringList m_names;
};

// The clipboard settings, one per kind.
struct SniffSwitches {
    bool rutube = false;
    bool http = false;
    bool rtmp = false;
    bool xml = false;
    bool rutubeVideo = false;
    bool rutubeList = false;
};

// Adds the kind of every switch that is on.
void fillSniffedKinds(SniffedKinds& kinds, const SniffSwitches& switches);

// The entries of a pattern file's text: every line that is not empty and does not
// begin with ';' or '#' (the very first character decides), as read. Lines end
// at LF, CR LF or CR; the text is UTF-8 (a byte-order mark is skipped, invalid
// bytes become U+FFFD).
LinkPatternTable parseLinkPatterns(const QByteArray& text);

struct LoadedLinkPatterns {
    LinkPatternTable table;
    // The file could not be opened: `table` is the built-in one and the warning
    // naming kLinkPatternFileName is due.
    bool usedBuiltIn = false;
};

// Reads the pattern file at `path`, or falls back to the built-in table.
LoadedLinkPatterns loadLinkPatterns(const QString& path);
