#pragma once

#include <QString>

// Every text the program shows the user, with its English and Russian wording.
// The language is chosen at the moment a message is logged. Placeholders are
// QString::arg() style (%1, %2, ...). Diagnostic "DEBUG: " lines are English only
// and are not listed here.
enum class Msg {
    CriticalErrorTag,  // "[Critical error] " + the error's message
    UnableToWrite,     // %1 = path of the file
    UnableToWriteBecause,  // %1 = path of the file, %2 = the system's reason
    WindowCaption,     // same in both languages
    PatternFileMissing,  // %1 = bare file name of the pattern file
    // The download engine.
    OutputFileName,        // %1 = the file the tool writes
    RtmpAddress,           // %1 = the RTMP address as matched; same in both languages
    Downloading,
    DownloadComplete,
    OperationCanceled,
    DownloadFailed,        // %1 = the tool's exit code
    UnableToKill,
    BalloonTitle,          // same in both languages
    BalloonComplete,       // %1 = the saved file's name
    ToolDoesNotExist,      // %1 = the command line
    WgetCannotUseSocks,
    LogCopied,
    LogSaved,              // %1 = the program folder, ending in '/'
    // Links and names.
    FileNameError,
    SaveAsTitle,           // the save-file dialog's title
    SelectFolderTitle,     // the folder browser's caption
    // The desktop: tray, clipboard monitor, title lookup.
    TrayShow,              // the tray menu's show/hide item while the window is hidden
    TrayHide,              // ... while it is shown
    TrayHintProgress,      // %1 = the gauge's position, 0 to 100
    AppropriateLinkFound,
    ClipboardFocusedOnly,      // a Wayland desktop without data control: Qt's clipboard (XWayland)
    ClipboardNoDataControl,    // ... and no X display either: copies are not caught
    ClipboardNoWayland,        // the Wayland display cannot be reached
    ClipboardShellExtensionOff,  // GNOME without the shell extension: how to enable it; %1 = the uuid that fits
    ClipboardThroughShell,     // GNOME: copies come from the shell extension
    GetNameCaption,        // the "get name" label at rest
    GetNameQuery,          // ... while a lookup it started runs
    // The download request and the track descriptor.
    InvalidLink,
    FileNotFound,
    HttpCheckingLink,
    RtmpCheckingLink,
    NoTrackId,
    KindNotDownloadable,   // %1 = the kind name of the pattern table entry
    RtmpAddressRefused,
    // Today's video links: the JSON API and ffmpeg.
    HlsCheckingLink,
    FfmpegCannotUseSocks,
    // Kept as stored, and downloads checked for what they wrote.
    PasswordKeyUnusable,   // %1 = the key file
    HlsIncomplete,         // %1 = the length saved, %2 = the video's length (h:mm:ss)
    // Said while the window is hidden, and typed links.
    BalloonFailed,         // %1 = the file's name (or the link while it has none)
    BalloonFailedNoName,   // ... with neither
    LinkCut,               // %1 = the link field's limit in characters
    OpenFailed,            // %1 = the folder or file the desktop could not open
    // Names that screen readers announce for controls whose caption says too
    // little (the others are named by their caption or their label).
    NameLog,
    NameProgress,          // the gauge and the status bar's panel around it
    NameDownloaded,        // the status bar's middle panel ...
    NameTotalSize,         // ... and its right one
    NamePanelValue,        // %1 = a panel's name, %2 = what it shows now
    NameFileName,          // the save field
    NameBrowse,            // the "..." button beside it
    NameLanguage,          // the language box
    NameCredits,           // the about page's credits
    NameQueue,             // the queue's table
    NameQueueUp,           // its buttons
    NameQueueDown,
    NameQueueRemove,
    NameQueueRetry,
    NameQueueClear,
    NameQueueFolder,
    NameQueueTop,
    NameQueueBottom,
    NameQueueAdd,
    NameQueueCopy,
    NameQueuePause,
    NameQueueStart,
    NameQueuePauseNow,
    NameQueueStop,
    NameQueueParallel,     // the spin box beside "Queue"
    // HLS segments fetched by the program itself.
    HlsSegments,           // %1 = the count, %2 = the length h:mm:ss, %3 = parallel connections
    HlsResuming,           // %1 = segments already saved, %2 = all segments
    HlsPlaylistFailed,     // %1 = the playlist's address (no query), %2 = why
    HlsKeyFailed,          // %1 = the key's address (no query), %2 = why
    HlsSegmentFailed,      // %1 = the segment's number from 1, %2 = its address (no query), %3 = why
    // An answer past its limit (read_limits.h); the last placeholder is the limit in bytes.
    HlsPlaylistTooLarge,   // %1 = the playlist's address (no query), %2
    HlsKeyTooLarge,        // %1 = the key's address (no query), %2
    HlsKeyWrongSize,       // %1 = the key's address (no query), %2 = its size in bytes (not 16)
    HlsSegmentTooLarge,    // %1 = the segment's number from 1, %2 = its address (no query), %3
    HlsServerAsksToWait,   // %1 = the address asked for (no query), %2 = seconds (Retry-After)
    HlsSwitchedCopy,       // %1 = the reserve copy's host
    WriteFailed,        // %1 = the file and why
    HlsJoining,
    HlsJoinFailed,         // %1 = ffmpeg's last line
    HlsPartKept,           // %1 = the partial folder
    HlsHandedToFfmpeg,     // %1 = why (English only: a playlist's feature)
    // The variant of a master playlist being saved: its picture size and its
    // bandwidth in Mbit/s, whole part and tenths apart (the decimal separator
    // is the language's).
    HlsVariant,            // %1 = WIDTHxHEIGHT, %2.%3 = the bandwidth
    HlsVariantBandwidth,   // no RESOLUTION: %1.%2 = the bandwidth
    HlsVariantSize,        // no BANDWIDTH: %1 = WIDTHxHEIGHT; same in both languages
    // "Limit download speed" for today's video links.
    HlsSpeedLimit,         // %1 = the limit in KB/s, shared by the segment downloader's connections
    FfmpegSpeedLimit,      // %1 = the limit in KB/s, %2.%3 = ffmpeg's -readrate (whole part, hundredths)
    FfmpegSpeedNotLimited, // %1 = the limit in KB/s; the stream's bitrate is not known
    // A video's subtitles, saved beside it.
    SubtitlesSaved,        // %1 = the language code, %2 = the file
    SubtitlesFailed,       // %1 = the language code, %2 = the address (no query) or the file, %3 = why (English only)
    // Asking the service about a link.
    ServiceNoAnswer,       // %1 = the time-out in seconds
    // The download queue.
    QueueColumnLink,
    QueueColumnName,       // the file's name, else the link
    QueueColumnState,
    QueueColumnProgress,
    QueueColumnSize,
    QueueColumnSpeed,
    QueueColumnTimeLeft,
    QueueWaiting,
    QueueResolving,
    QueueDownloading,
    QueueDone,
    QueueFailed,           // %1 = the error as logged, without its tag
    QueueFailedNoReason,
    QueueCancelled,
    QueueSizeOf,           // %1 = the amount downloaded, %2 = the whole size
    QueueSpeed,            // %1 = megabytes a second
    QueueAdded,            // %1 = the link
    LinkNotTakenBusy,      // %1 = the link; a download runs and the queue is off
    QueueAlreadyThere,     // %1 = the link, %2 = its entry's row, %3 = the entry's file or folder
    QueueFileDamaged,      // %1 = where the damaged file was put
    QueueFileNotSetAside,  // %1 = the queue file, %2 = the system's reason
    QueueFileNewer,        // %1 = the queue file
    QueueFileUnwritten,    // %1 = the queue file, %2 = the system's reason
    // Many links at once: the "Add links" box, a drop on the window.
    AddLinksTitle,         // the box's title
    AddLinksPrompt,        // what it asks for
    QueueLinksAdded,       // %1 = links added, %2 = duplicates left out
    QueueLinksAddedNotLinks,  // ... and %3 = the lines that were no links
    QueueLinesMore,        // %1 = the lines shown, %2 = how many more there were
    QueueLinksCopied,      // %1 = how many links
    QueuePauseCaption,     // the button's caption while the queue runs
    QueueStartCaption,     // ... while it is paused
    QueuePaused,
    QueueStarted,
    QueueIsPaused,         // at start-up: the queue was paused when the program ended
    QueueRunsTotal,        // the status bar while several run: %1 = how many, %2 = their average percent
    // Lists of videos.
    ListReading,           // %1 = the list's name, else its link
    ListFound,             // %1 = how many videos
    ListCut,               // %1 = the most videos a list gives
    ListPageFailed,        // %1 = the page's address
    ListStalled,           // %1 = the page's address
    ListTooManyPages,      // %1 = the most pages a list is followed for
    ListConfirm,           // %1 = how many videos
    // Closing the window.
    QuitWhileBusy,         // the close button's question while a download runs or waits
    // The cover of a video's saved file.
    CoverNotAttached,      // %1 = the thumbnail's address (no query), %2 = why (English only)
    // Why the service does not give a video, as its answer says; each follows
    // the not-found line.
    RefusalNoSuchVideo,
    RefusalNoVideo,        // the answer says it has no video
    RefusalBlocked,
    RefusalSubscribersOnly,
    RefusalPaid,
    RefusalProtected,
    RefusalNotPublishedYet,  // %1 = when it comes out (UTC)
    RefusalOther,
    ServiceSays,           // %1 = the service's own words
    ListVideoSkipped,      // %1 = the video's title, else its link, %2 = why (a refusal without its tag)
    ListSkipped,           // %1 = how many videos of the list were skipped
};

QString messageText(Msg id, bool russian);
// How many messages the catalogue holds (ids 0 .. count-1).
int messageCount();
