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
    actions.lookUpName = state.autoNameDetection;
    actions.armAutoDownload = state.autoStartDownloading && !state.downloadRunning && !state.autoDownloadArmed;
    actions.queueLink = state.autoStartDownloading && state.downloadRunning && state.queueLinks;
    return actions;
}
