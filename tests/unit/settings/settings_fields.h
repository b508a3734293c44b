#pragma once

#include "settings/app_settings.h"

#include <QString>

#include <string>

// Test helpers: the record every field of which holds its documented default,
// and a readable list of the fields in which two records differ.
namespace settings_fields {

inline TAppSettings documentedDefaults()
{
    TAppSettings s;
    s.topmost = false;
    s.language = 0;
    s.timeout = 60;
    s.tries = 3;
    s.hls_connections = 4;
    s.get_name_timeout = 4;
    s.rtmpdump_binary = QStringLiteral("rtmpdump");
    s.wget_binary = QStringLiteral("wget");
    s.sniff_rutube_video_links = true;
    s.write_metadata = true;
    s.ffmpeg_binary = QStringLiteral("ffmpeg");
    s.user_agent = QStringLiteral(
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/143.0.0.0 Safari/537.36");
    s.preserve_filenames = true;
    s.wget_speed = 200;
    s.proxy_port = 0;
    s.rtmpdump_flashver = QStringLiteral("WIN 10,1,102,64");
    s.rtmpdump_player = QStringLiteral("http://rutube.ru/player.swf");
    s.site_host = QStringLiteral("rutube.ru");
    s.descriptor_host = QStringLiteral("bl.rutube.ru");
    s.track_info_prefix = QStringLiteral("http://rutube.ru/trackinfo/");
    s.video_prefix = QStringLiteral("http://video.rutube.ru/");
    s.api_prefix = QStringLiteral("https://rutube.ru/api/");
    return s;
}

inline std::string show(const QString& v)
{
    return '"' + v.toStdString() + '"';
}
inline std::string show(bool v)
{
    return v ? "true" : "false";
}
template <typename T>
std::string show(T v)
{
    return std::to_string(v);
}

// Empty when the records are equal; otherwise one line per differing field.
inline std::string differences(const TAppSettings& want, const TAppSettings& got)
{
    std::string out;
#define KOVINTA_FIELD(f)                                                                        \
    if (!(want.f == got.f))                                                                     \
        out += std::string(#f) + ": want " + show(want.f) + ", got " + show(got.f) + '\n';
    KOVINTA_FIELD(topmost)
    KOVINTA_FIELD(language)
    KOVINTA_FIELD(sniff_rutube_links)
    KOVINTA_FIELD(sniff_http_links)
    KOVINTA_FIELD(sniff_rtmp_links)
    KOVINTA_FIELD(sniff_xml_links)
    KOVINTA_FIELD(sniff_rutube_video_links)
    KOVINTA_FIELD(sniff_rutube_list_links)
    KOVINTA_FIELD(popup_on_link)
    KOVINTA_FIELD(run_with_system)
    KOVINTA_FIELD(auto_name_detection)
    KOVINTA_FIELD(auto_start_downloading)
    KOVINTA_FIELD(save_subtitles)
    KOVINTA_FIELD(write_metadata)
    KOVINTA_FIELD(timeout)
    KOVINTA_FIELD(tries)
    KOVINTA_FIELD(hls_connections)
    KOVINTA_FIELD(video_quality)
    KOVINTA_FIELD(rtmpdump_binary)
    KOVINTA_FIELD(wget_binary)
    KOVINTA_FIELD(ffmpeg_binary)
    KOVINTA_FIELD(debug_mode)
    KOVINTA_FIELD(minimize_on_close)
    KOVINTA_FIELD(user_agent)
    KOVINTA_FIELD(preserve_filenames)
    KOVINTA_FIELD(get_name_timeout)
    KOVINTA_FIELD(proxy_using)
    KOVINTA_FIELD(proxy_type)
    KOVINTA_FIELD(proxy_address)
    KOVINTA_FIELD(proxy_username)
    KOVINTA_FIELD(proxy_password)
    KOVINTA_FIELD(proxy_port)
    KOVINTA_FIELD(wget_limit_speed)
    KOVINTA_FIELD(wget_speed)
    KOVINTA_FIELD(rtmpdump_flashver)
    KOVINTA_FIELD(rtmpdump_player)
    KOVINTA_FIELD(site_host)
    KOVINTA_FIELD(descriptor_host)
    KOVINTA_FIELD(track_info_prefix)
    KOVINTA_FIELD(video_prefix)
    KOVINTA_FIELD(api_prefix)
#undef KOVINTA_FIELD
    return out;
}

}  // namespace settings_fields
