#pragma once

#include "core/link_patterns.h"

#include <QString>

class RegexMatcher;

// The outcome of classifying a text; `index` is -1 when nothing matched.
struct LinkMatch {
    qsizetype index = -1;  // table index (typed link) or position in SniffedKinds (clipboard)
    QString kind;          // name of the entry or sniffed kind that matched
    QString expression;    // its expression
    bool found() const { return index >= 0; }
};

// A link the user asks to download: the first table entry, in table order, whose
// expression matches `text` (unchanged, no trimming). Uses a fresh matcher with no
// options. An empty or invalid expression met on the way throws AppError.
LinkMatch classifyTypedLink(const LinkPatternTable& table, const QString& text);

// Clipboard text: the first kind of `sniffed`, in its sorted order, whose table
// expression matches. `matcher` is the window's long-lived clipboard matcher, so
// an expression tried before is not compiled again. A sniffed kind without an
// entry has the empty expression, which throws AppError like an invalid one.
LinkMatch classifyClipboardText(RegexMatcher& matcher, const LinkPatternTable& table,
                                const SniffedKinds& sniffed, const QString& text);

// The debug lines logged for a match (three lines joined by CR LF).
QString typedLinkDebugText(const LinkMatch& match, const QString& subject);
QString clipboardLinkDebugText(const LinkMatch& match, const QString& subject);

// The track id in a link: 25 to 35 lower-case ASCII letters and digits after '='
// or '/'; the first such run wins and a longer run gives its first 35 characters.
// Empty when there is none.
QString Extract_track_id(const QString& text);
