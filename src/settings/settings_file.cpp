#include "settings/settings_file.h"

#include "core/app_error.h"
#include "core/messages.h"
#include "core/whole_file.h"
#include "settings/ini_file.h"
#include "settings/secret_box.h"
#include "settings/setting_values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Sections and keys, spelled as a new file writes them.
constexpr char kMain[] = "Main";
constexpr char kProxy[] = "Proxy";
constexpr char kHttp[] = "Http";
constexpr char kOther[] = "Other";
constexpr char kRtmp[] = "Rtmp";
constexpr char kService[] = "Service";
constexpr char kSave[] = "save";

// At most this many recent save folders are written.
constexpr qsizetype kMaxSaveFolders = 10;

struct SettingsText {
    enum class State { Missing, Unreadable, Read } state = State::Missing;
    QByteArray bytes;
};

// A missing file (a dangling link too) is a fresh start; anything that exists
// but is not a regular file we can read is unreadable, and must not be replaced
// by a file that would lose what it holds.
SettingsText readSettingsText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (!info.isFile())
        return {.state = SettingsText::State::Unreadable, .bytes = {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {.state = SettingsText::State::Unreadable, .bytes = {}};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {.state = SettingsText::State::Unreadable, .bytes = {}};
    return {.state = SettingsText::State::Read, .bytes = std::move(bytes)};
}

IniFile readIni(const QString& path)
{
    const SettingsText text = readSettingsText(path);
    return text.state == SettingsText::State::Read ? IniFile(text.bytes) : IniFile();
}

class Reader final {
public:
    explicit Reader(const IniFile& ini) : m_ini(ini) {}

    bool readSwitch(const char* section, const char* key, bool fallback) const
    {
        const std::optional<std::int64_t> n = integer(section, key);
        return n ? *n != 0 : fallback;
    }

    // A number outside its field's range gives the default rather than the low
    // bits of what was written.
    template <typename T>
    T readNumber(const char* section, const char* key, T fallback) const
    {
        const std::optional<std::int64_t> n = integer(section, key);
        if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max())
            return fallback;
        return static_cast<T>(*n);
    }

    // Present with an empty value gives the empty text, not the default.
    QString readText(const char* section, const char* key, const QString& fallback) const
    {
        const std::optional<QByteArray> raw = m_ini.value(section, key);
        return raw ? QString::fromUtf8(limitValueLength(*raw)) : fallback;
    }

private:
    std::optional<std::int64_t> integer(const char* section, const char* key) const
    {
        const std::optional<QByteArray> raw = m_ini.value(section, key);
        return raw ? parseIntegerValue(limitValueLength(*raw)) : std::nullopt;
    }

    const IniFile& m_ini;
};

void writeSwitch(IniFile& ini, const char* section, const char* key, bool on)
{
    ini.setValue(section, key, on ? "1" : "0");
}

template <typename T>
void writeNumber(IniFile& ini, const char* section, const char* key, T value)
{
    ini.setValue(section, key, QByteArray::number(value));
}

void writeText(IniFile& ini, const char* section, const char* key, const QString& value)
{
    ini.setValue(section, key, value.toUtf8());
}

// The names under which a save folder of position `from` or later could be read
// back: plain decimal, no sign, no leading zero.
bool isSaveKeyFrom(QByteArrayView name, qsizetype from)
{
    if (name.isEmpty() || (name.size() > 1 && name.front() == '0'))
        return false;
    qsizetype index = 0;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return false;
        if (index > from)
            continue;  // already past `from`; only the digits still matter
        index = index * 10 + (c - '0');
    }
    return index >= from;
}

bool isStorableFolder(const QString& item)
{
    // A line break cannot be stored in a value (the line would end there); such
    // a folder could never be read back.
    if (item.isEmpty() || item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\r')))
        return false;
    return QFileInfo(item).isDir();
}

void writeSaveHistory(IniFile& ini, const QStringList& history)
{
    // A folder that is gone (an unplugged disk) is left out; the ones after it
    // still are written, at the positions it leaves free.
    qsizetype written = 0;
    for (const QString& folder : history) {
        if (written == kMaxSaveFolders)
            break;
        if (isStorableFolder(folder))
            ini.setValue(kSave, QByteArray::number(written++), folder.toUtf8());
    }
    // Positions left over from an earlier, longer list are removed: kept, they
    // would bring a folder the user dropped back into the list.
    ini.removeKeys(kSave, [written](QByteArrayView name) { return isSaveKeyFrom(name, written); });
}

QStringList readSaveHistory(const IniFile& ini)
{
    const QList<std::pair<QByteArray, QByteArray>> entries = ini.entries(kSave);

    // Positions 0 .. n-1 only, n the number of entries: a key beyond them is
    // never consulted. The first of duplicate keys counts.
    QHash<QByteArray, QByteArray> firstValue;
    for (const auto& [name, value] : entries)
        if (!firstValue.contains(name))
            firstValue.insert(name, value);

    QStringList folders;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto found = firstValue.constFind(QByteArray::number(i));
        if (found == firstValue.constEnd())
            continue;
        const QString folder = QString::fromUtf8(limitValueLength(*found));
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            folders.append(folder);
    }
    return folders;
}

AppError unableToWrite(const QString& file, bool russian)
{
    return AppError(messageText(Msg::UnableToWrite, russian).arg(file));
}

// The file as it is now, to be changed and written back; throws when it exists
// but cannot be read (it must not be replaced by a file that loses what it holds).
IniFile iniToRewrite(const QString& path, bool russian)
{
    const SettingsText old = readSettingsText(path);
    if (old.state == SettingsText::State::Unreadable)
        throw unableToWrite(path, russian);
    return IniFile(old.bytes);
}

// The program folder is made on the first write. The text is written whole or
// not at all (core/whole_file.h): a failure leaves the old file as it was; a
// symbolic link is written through to its target.
void replaceFile(const QString& path, const QByteArray& text, bool russian)
{
    const QString failure = writeWholeFile(path, text);
    if (!failure.isEmpty())
        throw AppError(messageText(Msg::UnableToWriteBecause, russian).arg(path, failure));
}

void makeFolderOf(const QString& path, bool russian)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw unableToWrite(path, russian);
}

}  // namespace

SettingsLock::SettingsLock(const QString& settingsPath)
{
    m_fd = ::open(QFile::encodeName(settingsPath + QStringLiteral(".lock")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

SettingsLock::~SettingsLock()
{
    if (m_fd >= 0)
        ::close(m_fd);  // releases the lock
}

QStringList Merge_save_history(const QStringList& mine, const QStringList& loaded, const QStringList& current)
{
    QStringList merged = mine;
    for (const QString& folder : current) {
        if (!mine.contains(folder) && !loaded.contains(folder))
            merged.append(folder);
    }
    return merged;
}

void Load_settings(const QString& path, TAppSettings& settings, const SecretBox& secrets)
{
    const IniFile ini = readIni(path);
    const Reader r(ini);

    settings.site_host = r.readText(kService, "site host", QStringLiteral("rutube.ru"));
    settings.descriptor_host = r.readText(kService, "descriptor host", QStringLiteral("bl.rutube.ru"));
    settings.track_info_prefix = r.readText(kService, "track info prefix", QStringLiteral("http://rutube.ru/trackinfo/"));
    settings.video_prefix = r.readText(kService, "video prefix", QStringLiteral("http://video.rutube.ru/"));
    settings.api_prefix = r.readText(kService, "api prefix", QStringLiteral("https://rutube.ru/api/"));

    settings.topmost = r.readSwitch(kMain, "topmost", false);
    settings.language = r.readSwitch(kMain, "language", false) ? 1 : 0;
    settings.sniff_rutube_links = r.readSwitch(kMain, "sniff rutube links", false);
    settings.sniff_http_links = r.readSwitch(kMain, "sniff http links", false);
    settings.sniff_rtmp_links = r.readSwitch(kMain, "sniff rtmp links", false);
    settings.sniff_xml_links = r.readSwitch(kMain, "sniff xml links", false);
    settings.sniff_rutube_video_links = r.readSwitch(kMain, "sniff rutube video links", true);
    settings.sniff_rutube_list_links = r.readSwitch(kMain, "sniff rutube list links", false);
    settings.popup_on_link = r.readSwitch(kMain, "popup on link", false);
    settings.run_with_system = r.readSwitch(kMain, "run with system", false);
    settings.auto_name_detection = r.readSwitch(kMain, "auto name detection", false);
    settings.auto_start_downloading = r.readSwitch(kMain, "auto start downloading", false);
    settings.queue_links = r.readSwitch(kMain, "queue links", true);
    settings.queue_parallel = std::clamp<std::uint8_t>(r.readNumber<std::uint8_t>(kMain, "queue parallel", 1), 1, 4);
    settings.save_subtitles = r.readSwitch(kMain, "save subtitles", false);
    settings.write_metadata = r.readSwitch(kMain, "write metadata", true);
    settings.timeout = r.readNumber<std::uint8_t>(kMain, "timeout", 60);
    settings.tries = r.readNumber<std::uint8_t>(kMain, "tries", 3);
    // More than a few connections gain nothing and look like abuse to a server.
    settings.hls_connections = std::clamp<std::uint8_t>(r.readNumber<std::uint8_t>(kMain, "hls connections", 4), 1, 16);
    // Any height is kept as written, not only the window's choices; a value
    // that is no height (negative, too large) reads as the best.
    settings.video_quality = r.readNumber<std::uint16_t>(kMain, "video quality", 0);
    settings.rtmpdump_binary = r.readText(kMain, "rtmpdump binary", QStringLiteral("rtmpdump"));
    settings.wget_binary = r.readText(kMain, "wget binary", QStringLiteral("wget"));
    settings.ffmpeg_binary = r.readText(kMain, "ffmpeg binary", QStringLiteral("ffmpeg"));

    settings.debug_mode = r.readSwitch(kOther, "debug mode", false);
    settings.minimize_on_close = r.readSwitch(kOther, "minimize on close", false);
    settings.user_agent = r.readText(kOther, "user agent", TAppSettings::defaultUserAgent());
    if (settings.user_agent == TAppSettings::formerDefaultUserAgent())
        settings.user_agent = TAppSettings::defaultUserAgent();  // refused by the service today
    settings.preserve_filenames = r.readSwitch(kOther, "preserve filenames", true);
    settings.get_name_timeout = r.readNumber<std::uint8_t>(kOther, "get name timeout", 4);

    settings.proxy_using = r.readSwitch(kProxy, "proxy using", false);
    settings.proxy_type = r.readSwitch(kProxy, "proxy type", false);
    settings.proxy_address = r.readText(kProxy, "proxy address", {});
    settings.proxy_username = r.readText(kProxy, "proxy username", {});
    const QString password = r.readText(kProxy, "proxy password", {});
    // A plain value (written by hand) is the password itself; the next save
    // stores it protected.
    settings.proxy_password_unopened.clear();
    if (!SecretBox::isProtected(password)) {
        settings.proxy_password = password;
    } else if (const std::optional<QString> opened = secrets.unprotect(password)) {
        settings.proxy_password = *opened;
    } else {
        settings.proxy_password.clear();
        settings.proxy_password_unopened = password;
    }
    settings.proxy_port = r.readNumber<std::uint16_t>(kProxy, "proxy port", 0);

    settings.wget_limit_speed = r.readSwitch(kHttp, "wget limit speed", false);
    settings.wget_speed = r.readNumber<std::int16_t>(kHttp, "wget speed", 200);

    settings.rtmpdump_flashver = r.readText(kRtmp, "rtmpdump flashver", QStringLiteral("WIN 10,1,102,64"));
    settings.rtmpdump_player =
        r.readText(kRtmp, "rtmpdump player", QStringLiteral("http://") + settings.site_host + QStringLiteral("/player.swf"));
}

void Save_settings(const QString& path, const TAppSettings& settings, const QStringList& save_history,
                   const SecretBox& secrets, const std::optional<QStringList>& loaded_history)
{
    const bool russian = settings.language != 0;
    makeFolderOf(path, russian);
    const SettingsLock lock(path);
    IniFile ini = iniToRewrite(path, russian);

    // The order fixes the layout of a new file: Main, Proxy, Http, Other, Rtmp, save.
    writeSwitch(ini, kMain, "topmost", settings.topmost);
    writeSwitch(ini, kMain, "sniff rutube links", settings.sniff_rutube_links);
    writeSwitch(ini, kMain, "sniff http links", settings.sniff_http_links);
    writeSwitch(ini, kMain, "sniff rtmp links", settings.sniff_rtmp_links);
    writeSwitch(ini, kMain, "sniff xml links", settings.sniff_xml_links);
    writeSwitch(ini, kMain, "sniff rutube video links", settings.sniff_rutube_video_links);
    writeSwitch(ini, kMain, "sniff rutube list links", settings.sniff_rutube_list_links);
    writeSwitch(ini, kMain, "popup on link", settings.popup_on_link);
    writeSwitch(ini, kMain, "auto name detection", settings.auto_name_detection);
    writeSwitch(ini, kMain, "auto start downloading", settings.auto_start_downloading);
    writeSwitch(ini, kMain, "queue links", settings.queue_links);
    writeSwitch(ini, kMain, "save subtitles", settings.save_subtitles);
    writeSwitch(ini, kMain, "write metadata", settings.write_metadata);
    writeSwitch(ini, kMain, "run with system", settings.run_with_system);
    writeNumber(ini, kMain, "timeout", settings.timeout);
    writeNumber(ini, kMain, "tries", settings.tries);
    writeNumber(ini, kMain, "hls connections", settings.hls_connections);
    writeNumber(ini, kMain, "queue parallel", settings.queue_parallel);
    writeNumber(ini, kMain, "video quality", settings.video_quality);
    writeSwitch(ini, kProxy, "proxy type", settings.proxy_type);
    writeSwitch(ini, kHttp, "wget limit speed", settings.wget_limit_speed);
    writeSwitch(ini, kProxy, "proxy using", settings.proxy_using);
    writeSwitch(ini, kOther, "debug mode", settings.debug_mode);
    writeText(ini, kRtmp, "rtmpdump flashver", settings.rtmpdump_flashver);
    writeText(ini, kRtmp, "rtmpdump player", settings.rtmpdump_player);
    writeText(ini, kProxy, "proxy address", settings.proxy_address);
    writeText(ini, kProxy, "proxy username", settings.proxy_username);

    // Without a usable key the password is not written at all (never in the
    // clear): its old line stays, the rest is saved, and the key's failure is
    // reported afterwards.
    bool keyFailed = false;
    if (settings.proxy_password.isEmpty() && !settings.proxy_password_unopened.isEmpty()) {
        writeText(ini, kProxy, "proxy password", settings.proxy_password_unopened);
    } else if (settings.proxy_password.isEmpty()) {
        writeText(ini, kProxy, "proxy password", {});
    } else {
        try {
            writeText(ini, kProxy, "proxy password", secrets.protect(settings.proxy_password));
        } catch (const AppError&) {
            keyFailed = true;
        }
    }

    writeNumber(ini, kHttp, "wget speed", settings.wget_speed);
    writeNumber(ini, kMain, "language", settings.language);
    writeNumber(ini, kProxy, "proxy port", settings.proxy_port);
    writeSaveHistory(ini, loaded_history ? Merge_save_history(save_history, *loaded_history, readSaveHistory(ini))
                                         : save_history);
    replaceFile(path, ini.text(), russian);

    if (keyFailed)
        throw unableToWrite(secrets.keyFilePath(), russian);
}

void Save_save_history(const QString& path, const QStringList& save_history, const QStringList& loaded_history,
                       bool russian)
{
    makeFolderOf(path, russian);
    const SettingsLock lock(path);
    IniFile ini = iniToRewrite(path, russian);
    writeSaveHistory(ini, Merge_save_history(save_history, loaded_history, readSaveHistory(ini)));
    replaceFile(path, ini.text(), russian);
}

void Remove_stale_save_files(const QString& path)
{
    if (!QFileInfo(path).dir().exists())
        return;
    const SettingsLock lock(path);
    removeStaleTemporaryFiles(path);
}

QStringList Read_save_history(const QString& path)
{
    return readSaveHistory(readIni(path));
}
