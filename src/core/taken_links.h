#pragma once

#include <QStringList>

// What the program did with the links handed to it (its arguments, or a later
// start's): how many went into the queue, how many started at once, how many
// it could not take, how many the queue had already, and the texts that were
// no link.
struct TakenLinks {
    int queued = 0;
    int started = 0;
    int refused = 0;  // the queue is off and a download runs
    QStringList ignored;
    int already = 0;  // an entry still to run or under way has the link
};
