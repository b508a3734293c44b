#include "core/messages.h"

#include <array>
#include <utility>

namespace {

struct Entry {
    Msg id;
    const char16_t* english;
    const char16_t* russian;
};

// Kept in the order of the enum (checked at compile time).
constexpr Entry kCatalogue[] = {
    {Msg::CriticalErrorTag, u"[Critical error] ", u"[Критическая ошибка] "},
    {Msg::UnableToWrite, u"Unable to write to %1", u"Невозможно записать в %1"},
    {Msg::WindowCaption, u"Kovinta 0.1.9b", u"Kovinta 0.1.9b"},
    {Msg::PatternFileMissing, u"[Warning] Could not open file \"%1\". Using default expressions.",
     u"[Уведомление] Не удаётся открыть файл \"%1\", содержащий правила разбора ссылок. Будут использоваться правила, вшитые в программу."},
    {Msg::OutputFileName, u"[Filename] %1", u"[Имя файла] %1"},
    {Msg::RtmpAddress, u"[RTMP]: %1", u"[RTMP]: %1"},
    {Msg::Downloading, u"[*] Downloading, plz wait...", u"[*] Идёт закачка, пожалуйста, подождите..."},
    {Msg::DownloadComplete, u"[*] Download complete.", u"[*] Закачка завершена."},
    {Msg::OperationCanceled, u"[*] Operation was canceled.", u"[*] Операция отменена."},
    {Msg::DownloadFailed, u"[Error] Some errors were detected. Code: %1",
     u"[Ошибка] Возникли проблемы при скачивании, код: %1"},
    {Msg::UnableToKill, u"[Error] Unable to kill download process", u"[Ошибка] Ошибка при завершении процесса"},
    {Msg::BalloonTitle, u"Kovinta ", u"Kovinta "},
    {Msg::BalloonComplete, u"Download complete.", u"Закачка завершена."},
    {Msg::ToolDoesNotExist, u"%1 doesn't exist.", u"%1 не существует."},
    {Msg::WgetCannotUseSocks,
     u"[Error] wget cannot download through a SOCKS proxy. Choose an HTTP proxy or turn the proxy off.",
     u"[Ошибка] wget не умеет качать через SOCKS-прокси. Выберите HTTP-прокси или отключите прокси."},
    {Msg::LogCopied, u"[*] Log was copied to the clipboard.", u"[*] Лог скопирован в буфер обмена."},
    {Msg::LogSaved, u"[*] Log was saved: %1log.txt", u"[*] Лог сохранён в файл: %1log.txt"},
    {Msg::FileNameError, u"[Error] Error while trying to get filename", u"[Ошибка] Невозможно получить имя файла"},
    {Msg::SaveAsTitle, u"Save as...", u"Сохранить как..."},
    {Msg::SelectFolderTitle, u"Select directory:", u"Выбор директории:"},
    {Msg::TrayShow, u"Show", u"Показать"},
    {Msg::TrayHide, u"Hide", u"Скрыть"},
    {Msg::TrayHintProgress, u"%1% done.", u"%1% скачано."},
    {Msg::AppropriateLinkFound, u"[*] Appropriate link was found.", u"[*] Найдена подходящая ссылка для закачки."},
    {Msg::ClipboardFocusedOnly,
     u"[Warning] This Wayland desktop does not let programs watch the clipboard: copied links are seen only "
     u"while the window has the focus.",
     u"[Уведомление] Этот рабочий стол Wayland не даёт программам следить за буфером обмена: скопированные "
     u"ссылки видны, только пока окно в фокусе."},
    {Msg::ClipboardNoDataControl,
     u"[Warning] Copied links are not caught: this Wayland desktop does not let programs watch the clipboard, "
     u"and there is no X display (DISPLAY) to watch it through.",
     u"[Уведомление] Скопированные ссылки не отслеживаются: этот рабочий стол Wayland не даёт программам следить "
     u"за буфером обмена, а X-дисплея (DISPLAY), через который можно было бы следить, нет."},
    {Msg::ClipboardNoWayland,
     u"[Warning] Copied links are not caught: the Wayland display cannot be reached, and there is no X display "
     u"(DISPLAY) to watch the clipboard through.",
     u"[Уведомление] Скопированные ссылки не отслеживаются: нет связи с дисплеем Wayland, а X-дисплея (DISPLAY), "
     u"через который можно было бы следить за буфером обмена, нет."},
    {Msg::GetNameCaption, u"get name", u"получить"},
    {Msg::GetNameQuery, u"query...", u"запрос..."},
    {Msg::InvalidLink, u"[Error] Please, enter valid URL for downloading.",
     u"[Ошибка] Пожалуйста, укажите правильную ссылку для закачки."},
    {Msg::FileNotFound, u"[Error] File is not found on remote server.",
     u"[Ошибка] Файл не найден на удалённом сервере."},
    {Msg::HttpCheckingLink, u"[HTTP] Checking link...", u"[HTTP] Проверка ссылки..."},
    {Msg::RtmpCheckingLink, u"[RTMP] Checking link...", u"[RTMP] Проверка ссылки..."},
    {Msg::NoTrackId, u"[Error] The link holds no track id.", u"[Ошибка] В ссылке нет идентификатора ролика."},
    {Msg::KindNotDownloadable, u"[Error] Links of the kind \"%1\" cannot be downloaded. Check regexp.txt.",
     u"[Ошибка] Ссылки вида \"%1\" не скачиваются. Проверьте regexp.txt."},
    {Msg::RtmpAddressRefused, u"[Error] The RTMP address does not fit the exp_rtmp_link pattern.",
     u"[Ошибка] RTMP-адрес не подходит под правило exp_rtmp_link."},
    {Msg::HlsCheckingLink, u"[HLS] Checking link...", u"[HLS] Проверка ссылки..."},
    {Msg::FfmpegCannotUseSocks,
     u"[Error] ffmpeg cannot download through a SOCKS proxy. Choose an HTTP proxy or turn the proxy off.",
     u"[Ошибка] ffmpeg не умеет работать через SOCKS-прокси. Выберите HTTP-прокси или отключите прокси."},
};

constexpr bool catalogueInEnumOrder()
{
    for (std::size_t i = 0; i < std::size(kCatalogue); ++i)
        if (static_cast<std::size_t>(kCatalogue[i].id) != i)
            return false;
    return true;
}
static_assert(catalogueInEnumOrder(), "message catalogue must follow the order of enum Msg");

}  // namespace

QString messageText(Msg id, bool russian)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= std::size(kCatalogue))
        return {};
    const Entry& e = kCatalogue[index];
    return QString::fromUtf16(russian ? e.russian : e.english);
}

int messageCount()
{
    return static_cast<int>(std::size(kCatalogue));
}
