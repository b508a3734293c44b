#pragma once

#include "core/link_patterns.h"

#include <QString>

// What the clipboard monitor does with a change of the clipboard; the window's
// handler (clipboard_handlers.cpp) only carries it out.

// Longer clipboard text is never taken as a link: the link field holds no more.
inline constexpr qsizetype kMaxClipboardLinkLength = 200;

// Whether a change is looked at at all: with every kind switched off, or with
// watching failed at start-up, the clipboard is not even read.
bool clipboardWatchWanted(const SniffSwitches& sniff, bool watchFailed);

// Whether clipboard text may be classified as a link (its length only).
bool clipboardTextTakeable(const QString& text);

// How the window comes forward when a link was copied.
enum class LinkPopup {
    None,
    ShowFromTray,  // hidden in the tray: shown, as the tray menu's "Show" does
    Raise,         // on screen: raised without taking the focus
};

// The moment a copied link was recognised.
struct LinkFoundState {
    bool popupOnLink = false;
    bool windowHidden = false;
    bool windowShown = false;
    bool autoNameDetection = false;
    bool autoStartDownloading = false;
    bool downloadRunning = false;
    bool autoDownloadArmed = false;  // the auto-download timer already waits
    bool queueLinks = false;         // links found while busy or waiting join the download queue
    QString linkField;               // the text of the link field now
};

struct LinkFoundActions {
    LinkPopup popup = LinkPopup::None;
    bool fillLink = false;    // put the link into the field and report it
    bool lookUpName = false;  // start a title lookup for it
    bool armAutoDownload = false;
    // A download runs, or another link waits for its auto-download: the link
    // joins the queue (after the waiting one).
    bool queueLink = false;
};

// A link already in the field changes nothing, but the window still comes
// forward: copying it again is how the user asks for the window.
LinkFoundActions linkFoundActions(const LinkFoundState& state, const QString& link);
