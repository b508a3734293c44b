#pragma once

#include <QString>

// Every text the program shows the user, with its English and Russian wording.
// The language is chosen at the moment a message is logged. Placeholders are
// QString::arg() style (%1, %2, ...). Diagnostic "DEBUG: " lines are English only
// and are not listed here.
enum class Msg {
    CriticalErrorTag,  // "[Critical error] " + the error's message
    UnableToWrite,     // %1 = path of the file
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
    BalloonComplete,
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
};

QString messageText(Msg id, bool russian);
// How many messages the catalogue holds (ids 0 .. count-1).
int messageCount();
