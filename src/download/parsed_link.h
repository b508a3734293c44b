#pragma once

#include "download/rutube_api.h"
#include "download/rutube_list.h"
#include "naming/target_name.h"

#include <QString>

#include <optional>

class LinkPatternTable;

// A link read once, where it enters the program (the field, the clipboard, an
// argument, the queue file, a list page): which entry of the pattern table it
// is of and the ids a download of it needs. Everything after takes this value
// instead of reading the text again.
struct ParsedLink {
    QString text;        // as it came (not trimmed): a partial file records it
    QString address;     // without surrounding blanks and control characters
    int index = -1;      // the table entry (its line) that matched; -1: none
    QString kind;        // that entry's name
    QString expression;  // that entry's expression
    QString trackId;     // the track id in the link; empty when it has none
    std::optional<RutubeVideoLink> video;  // of today's video kind: its id and query
    std::optional<RutubeListLink> list;    // of the list kind: which list

    bool known() const { return index >= 0; }
};

// Classifies `text` by `table` (the first entry that matches, as typed links
// are) and reads its ids. An empty or invalid expression met on the way throws
// AppError.
ParsedLink parseLink(const LinkPatternTable& table, const QString& text);

// What the link tells about the name of its file.
LinkNameSource nameSourceOf(const ParsedLink& link);
