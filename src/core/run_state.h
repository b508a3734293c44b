#pragma once

// Run-time flags shared by the window's handlers; touched on the GUI thread only.
struct TRunState {
    bool http_download_running = false;
    bool rtmp_download_running = false;
    bool name_lookup_running = false;
    bool window_hidden = false;
    bool window_shown = false;
    bool clipboard_watch_failed = false;
    // Linux has no clipboard viewer chain: there is never a next viewer.
    void* clipboard_next_viewer = nullptr;
};

extern TRunState RunState;
