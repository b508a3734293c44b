#include "core/clipboard_rules.h"

bool clipboardWatchWanted(const SniffSwitches& sniff, bool watchFailed)
{
    return !watchFailed && (sniff.rutube || sniff.xml || sniff.http || sniff.rtmp || sniff.rutubeVideo || sniff.rutubeList);
}

bool clipboardTextTakeable(const QString& text)
{
    return text.size() <= kMaxClipboardLinkLength;
}

LinkFoundActions linkFoundActions(const LinkFoundState& state, const QString& link)
{
    LinkFoundActions actions;
    if (state.popupOnLink) {
        if (state.windowHidden)
            actions.popup = LinkPopup::ShowFromTray;
        else if (state.windowShown)
            actions.popup = LinkPopup::Raise;
    }
    if (link == state.linkField)  // exact: letter case counts
        return actions;
    actions.fillLink = true;
    actions.armAutoDownload = state.autoStartDownloading && !state.downloadRunning && !state.autoDownloadArmed;
    // With the queue off the newer link takes the waiting one's place in the
    // field; with it on, every copied link is kept, in the order copied.
    actions.queueLink =
        state.autoStartDownloading && state.queueLinks && (state.downloadRunning || state.autoDownloadArmed);
    // A queued entry looks up its own title: the field's lookup would name nothing.
    actions.lookUpName = state.autoNameDetection && !actions.queueLink;
    return actions;
}
