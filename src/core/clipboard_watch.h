#pragma once

#include <QString>

#include <functional>
#include <optional>

// The desktop's clipboard as the monitor uses it: a report of every change of
// the CLIPBOARD selection (the one Ctrl+C fills, not the mouse selection) and the
// text on offer. The window gets one through its constructor, so that tests can
// copy without a desktop.
class ClipboardWatch {
public:
    virtual ~ClipboardWatch() = default;

    // Starts reporting changes to `onChange`; false when there is no clipboard
    // to watch. Linux has no viewer chain: nothing is passed on to anyone.
    virtual bool start(std::function<void()> onChange) = 0;
    virtual void stop() = 0;
    // The clipboard's text, or nothing when it offers no text.
    virtual std::optional<QString> text() = 0;
    // Consulted when a change arrives, for an implementation that fetches the
    // text itself before it reports: while it says no, nothing is read from the
    // program that copied.
    virtual void setFetchWanted(std::function<bool()> wanted) { (void)wanted; }
};
