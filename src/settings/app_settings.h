#pragma once

#include <QString>

#include <cstdint>

// The program's settings, one field per key of kovinta.ini (blanks in the key
// become underscores). Read once at start-up, written once at shutdown; between
// the two, every part of the program changes the fields in memory only.
struct TAppSettings {
    // [Main]
    bool topmost = false;
    std::uint8_t language = 0;  // 0 English, anything else Russian
    bool sniff_rutube_links = false;
    bool sniff_http_links = false;
    bool sniff_rtmp_links = false;
    bool sniff_xml_links = false;
    bool sniff_rutube_video_links = false;
    bool sniff_rutube_list_links = false;  // off unless asked: a copied channel is hundreds of downloads
    bool popup_on_link = false;
    bool run_with_system = false;
    bool auto_name_detection = false;
    bool auto_start_downloading = false;
    std::uint8_t timeout = 0;
    std::uint8_t tries = 0;
    std::uint8_t hls_connections = 4;  // parallel segment transfers of an HLS download, 1..16
    bool queue_links = true;  // links requested while a download runs wait in the queue
    std::uint8_t queue_parallel = 1;  // queue entries downloading at once, 1..4
    // The HLS variant saved: 0 the best, else the tallest no taller than this
    // many lines (the shortest when none is that low).
    std::uint16_t video_quality = 0;
    bool save_subtitles = false;  // a video's subtitles are saved beside it
    bool write_metadata = true;   // a video's title, author, date, description and cover go into its file
    QString rtmpdump_binary;  // read only
    QString wget_binary;      // read only
    QString ffmpeg_binary;    // read only

    // [Other]
    bool debug_mode = false;
    bool minimize_on_close = false;  // read only
    QString user_agent = defaultUserAgent();  // read only
    bool preserve_filenames = false;          // read only
    std::uint8_t get_name_timeout = 0;        // read only

    // [Proxy]
    bool proxy_using = false;
    bool proxy_type = false;  // false HTTP, true SOCKS4
    QString proxy_address;
    QString proxy_username;
    QString proxy_password;  // in memory in the clear, in the file only protected
    // The stored protected text when the key could not open it (the key file
    // gone or another one): written back as it was, so that it is not lost,
    // until a new password is typed.
    QString proxy_password_unopened;
    std::uint16_t proxy_port = 0;

    // [Http]
    bool wget_limit_speed = false;
    std::int16_t wget_speed = 0;

    // [Rtmp]
    QString rtmpdump_flashver;
    QString rtmpdump_player;

    // [Service], read only: the service's addresses, settable by hand.
    QString site_host;
    QString descriptor_host;
    QString track_info_prefix;
    QString video_prefix;
    QString api_prefix;

    static QString defaultUserAgent();
    static QString formerDefaultUserAgent();
    // The page every request to the service and its video servers names as
    // where it comes from ("https://SITE HOST/"); empty without a site host.
    QString serviceReferer() const;
};

// The one settings record of the running program.
extern TAppSettings AppSettings;
