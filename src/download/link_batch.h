#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Many links at once: a text pasted into the "Add links" box, dropped on the
// window, or a file of links for a command-line download.

// The lines of a list of links, as wget's --input-file reads them: each line
// without the blanks at its ends (a Windows line end's CR included); blank
// lines and lines that begin with '#' are left out.
QStringList linkListLines(QStringView text);

struct LinkBatch {
    QStringList links;     // in the order of the text, each once
    int duplicates = 0;    // links left out: already in the queue, or met before in the text
    QStringList notLinks;  // the lines with no link in them, as written (without the blanks at their ends)
};
// Every blank-separated word of the text's lines (linkListLines) that
// `isLink` takes is a link; one in `present` (the queue's unfinished entries)
// or met earlier in the text is a duplicate. Words beside a link on its line
// (a title copied with it) are not reported.
LinkBatch sortLinkBatch(QStringView text, const std::function<bool(const QString&)>& isLink,
                        const QSet<QString>& present);

// What one log line shows of the lines that were no links: the first
// `lines`, each cut to `width` characters, and how many more there were.
struct ShownLines {
    QStringList lines;
    qsizetype more = 0;
};
ShownLines linesToShow(const QStringList& all, qsizetype lines = 3, qsizetype width = 60);
