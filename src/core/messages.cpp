#include "core/messages.h"

#include "core/version.h"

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
    {Msg::UnableToWriteBecause, u"Unable to write to %1: %2", u"Невозможно записать в %1: %2"},
    {Msg::WindowCaption, u"Kovinta " KOVINTA_VERSION, u"Kovinta " KOVINTA_VERSION},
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
    {Msg::BalloonComplete, u"Download complete: %1", u"Закачка завершена: %1"},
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
    {Msg::ClipboardShellExtensionOff,
     u"[Warning] GNOME does not let programs watch the clipboard: copied links are seen only while the window "
     u"has the focus. To catch links copied anywhere, enable Kovinta's GNOME Shell extension: "
     u"gnome-extensions enable %1 (on Wayland, then log out and in again).",
     u"[Уведомление] GNOME не даёт программам следить за буфером обмена: скопированные ссылки видны, только "
     u"пока окно программы в фокусе. Чтобы ловить ссылки, скопированные где угодно, включите расширение "
     u"Kovinta для GNOME Shell: gnome-extensions enable %1 (в сеансе Wayland затем выйдите из системы и войдите "
     u"снова)."},
    {Msg::ClipboardThroughShell, u"[*] Copied links are caught through Kovinta's GNOME Shell extension.",
     u"[*] Скопированные ссылки отслеживаются через расширение Kovinta для GNOME Shell."},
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
    {Msg::PasswordKeyUnusable,
     u"[Warning] The stored proxy password cannot be opened with the key \"%1\" (missing, unreadable or another "
     u"one). It is kept as stored; type it again on the Proxy page to use it.",
     u"[Уведомление] Сохранённый пароль прокси не удаётся открыть ключом \"%1\" (ключа нет, он не читается или "
     u"он другой). Пароль оставлен как есть; чтобы им пользоваться, введите его заново на странице прокси."},
    {Msg::HlsIncomplete, u"[Error] The download is incomplete: %1 of %2 saved.",
     u"[Ошибка] Файл скачан не полностью: сохранено %1 из %2."},
    {Msg::BalloonFailed, u"Download failed: %1", u"Закачка не удалась: %1"},
    {Msg::BalloonFailedNoName, u"Download failed", u"Закачка не удалась"},
    {Msg::LinkCut, u"[Warning] The link was cut to %1 characters: the link field holds no more.",
     u"[Уведомление] Ссылка обрезана до %1 символов: больше поле ссылки не вмещает."},
    {Msg::OpenFailed, u"[Error] Could not open %1: the desktop has no program for it.",
     u"[Ошибка] Не удалось открыть %1: на рабочем столе нет программы для него."},
    {Msg::NameLog, u"Log", u"Журнал"},
    {Msg::NameProgress, u"Progress", u"Ход закачки"},
    {Msg::NameDownloaded, u"Downloaded", u"Скачано"},
    {Msg::NameTotalSize, u"Total size", u"Общий размер"},
    {Msg::NamePanelValue, u"%1: %2", u"%1: %2"},
    {Msg::NameFileName, u"File name", u"Имя файла"},
    {Msg::NameBrowse, u"Browse", u"Обзор"},
    {Msg::NameLanguage, u"Language", u"Язык"},
    {Msg::NameCredits, u"Credits", u"Благодарности"},
    {Msg::NameQueue, u"Download queue", u"Очередь закачек"},
    {Msg::NameQueueUp, u"Move up in the queue", u"Передвинуть выше в очереди"},
    {Msg::NameQueueDown, u"Move down in the queue", u"Передвинуть ниже в очереди"},
    {Msg::NameQueueRemove, u"Remove the selected entries", u"Убрать выбранные записи"},
    {Msg::NameQueueRetry, u"Retry the selected entries", u"Повторить выбранные записи"},
    {Msg::NameQueueClear, u"Remove the done entries", u"Убрать готовые записи"},
    {Msg::NameQueueFolder, u"Open the entry's folder", u"Открыть папку записи"},
    {Msg::NameQueueTop, u"Move to the top of the queue", u"Передвинуть в начало очереди"},
    {Msg::NameQueueBottom, u"Move to the bottom of the queue", u"Передвинуть в конец очереди"},
    {Msg::NameQueueAdd, u"Add several links to the queue", u"Добавить в очередь несколько ссылок"},
    {Msg::NameQueueCopy, u"Copy the selected entries' links", u"Копировать ссылки выбранных записей"},
    {Msg::NameQueuePause, u"Pause the queue: no new download starts", u"Приостановить очередь: новые загрузки не начинаются"},
    {Msg::NameQueueStart, u"Start the queue again", u"Снова запустить очередь"},
    {Msg::NameQueuePauseNow, u"Pause the queue and stop the running download, keeping what it saved",
     u"Приостановить очередь и остановить текущую загрузку, сохранив скачанное"},
    {Msg::NameQueueStop, u"Stop the selected downloads; the queue goes on",
     u"Остановить выбранные загрузки; очередь продолжается"},
    {Msg::NameQueueParallel, u"Queue downloads at once", u"Загрузок очереди одновременно"},
    {Msg::HlsSegments, u"[HLS] %1 segments, %2, over up to %3 connections.",
     u"[HLS] Сегментов: %1, длительность %2, соединений: до %3."},
    {Msg::HlsResuming, u"[HLS] Continuing: %1 of %2 segments are already saved.",
     u"[HLS] Продолжение: уже сохранено сегментов: %1 из %2."},
    {Msg::HlsPlaylistFailed, u"[Error] The playlist %1 could not be read: %2",
     u"[Ошибка] Не удалось прочитать плейлист %1: %2"},
    {Msg::HlsKeyFailed, u"[Error] The key %1 could not be downloaded: %2",
     u"[Ошибка] Не удалось скачать ключ %1: %2"},
    {Msg::HlsSegmentFailed, u"[Error] Segment %1 (%2) could not be downloaded: %3",
     u"[Ошибка] Не удалось скачать сегмент %1 (%2): %3"},
    {Msg::HlsPlaylistTooLarge, u"[Error] The playlist %1 could not be read: larger than %2 bytes",
     u"[Ошибка] Не удалось прочитать плейлист %1: больше %2 байт"},
    {Msg::HlsKeyTooLarge, u"[Error] The key %1 could not be downloaded: larger than %2 bytes",
     u"[Ошибка] Не удалось скачать ключ %1: больше %2 байт"},
    {Msg::HlsKeyWrongSize, u"[Error] The key %1 could not be downloaded: %2 bytes, not 16",
     u"[Ошибка] Не удалось скачать ключ %1: %2 байт вместо 16"},
    {Msg::HlsSegmentTooLarge, u"[Error] Segment %1 (%2) could not be downloaded: larger than %3 bytes",
     u"[Ошибка] Не удалось скачать сегмент %1 (%2): больше %3 байт"},
    {Msg::HlsServerAsksToWait, u"[HLS] The server asks to wait %2 s before the next try of %1.",
     u"[HLS] Сервер просит подождать %2 с перед следующей попыткой: %1."},
    {Msg::HlsSwitchedCopy, u"[HLS] Switched to the reserve copy on %1.", u"[HLS] Переход на резервную копию на %1."},
    {Msg::WriteFailed, u"[Error] Unable to write %1", u"[Ошибка] Невозможно записать %1"},
    {Msg::HlsJoining, u"[HLS] Joining the segments into the file...", u"[HLS] Сборка сегментов в файл..."},
    {Msg::HlsJoinFailed, u"[Error] ffmpeg could not join the segments: %1",
     u"[Ошибка] ffmpeg не смог собрать сегменты: %1"},
    {Msg::HlsPartKept, u"[HLS] The saved segments are kept in %1; the next download of this link continues there.",
     u"[HLS] Скачанные сегменты сохранены в %1; следующая закачка этой ссылки продолжится с них."},
    {Msg::HlsHandedToFfmpeg, u"[HLS] %1: ffmpeg downloads this stream.", u"[HLS] %1: этот поток качает ffmpeg."},
    {Msg::HlsVariant, u"[HLS] %1, %2.%3 Mbit/s", u"[HLS] %1, %2,%3 Мбит/с"},
    {Msg::HlsVariantBandwidth, u"[HLS] %1.%2 Mbit/s", u"[HLS] %1,%2 Мбит/с"},
    {Msg::HlsVariantSize, u"[HLS] %1", u"[HLS] %1"},
    {Msg::HlsSpeedLimit, u"[HLS] Speed limit: %1 KB/s for all connections together.",
     u"[HLS] Ограничение скорости: %1 КБ/с на все соединения вместе."},
    {Msg::FfmpegSpeedLimit, u"[HLS] Speed limit: %1 KB/s; ffmpeg reads the stream at up to %2.%3× its playing speed.",
     u"[HLS] Ограничение скорости: %1 КБ/с; ffmpeg читает поток со скоростью до %2,%3× от скорости воспроизведения."},
    {Msg::FfmpegSpeedNotLimited,
     u"[Warning] The speed limit of %1 KB/s does not apply to this stream: its playlist does not give the bitrate "
     u"ffmpeg's reading speed is set by.",
     u"[Уведомление] Ограничение скорости %1 КБ/с к этому потоку не применяется: плейлист не сообщает битрейт, "
     u"по которому задаётся скорость чтения ffmpeg."},
    {Msg::SubtitlesSaved, u"[*] Subtitles (%1) saved: %2", u"[*] Субтитры (%1) сохранены: %2"},
    {Msg::SubtitlesFailed, u"[Warning] Subtitles (%1) were not saved: %2: %3",
     u"[Уведомление] Субтитры (%1) не сохранены: %2: %3"},
    {Msg::ServiceNoAnswer, u"[Error] The service did not answer within %1 seconds.",
     u"[Ошибка] Сервис не ответил за %1 с."},
    {Msg::QueueColumnLink, u"Link", u"Ссылка"},
    {Msg::QueueColumnName, u"Name", u"Название"},
    {Msg::QueueColumnState, u"State", u"Состояние"},
    {Msg::QueueColumnProgress, u"Progress", u"Прогресс"},
    {Msg::QueueColumnSize, u"Size", u"Размер"},
    {Msg::QueueColumnSpeed, u"Speed", u"Скорость"},
    {Msg::QueueColumnTimeLeft, u"Time left", u"Осталось"},
    {Msg::QueueWaiting, u"waiting", u"ждёт"},
    {Msg::QueueResolving, u"resolving", u"проверка ссылки"},
    {Msg::QueueDownloading, u"downloading", u"закачка"},
    {Msg::QueueDone, u"done", u"готово"},
    {Msg::QueueFailed, u"failed: %1", u"не удалось: %1"},
    {Msg::QueueFailedNoReason, u"failed", u"не удалось"},
    {Msg::QueueCancelled, u"cancelled", u"отменено"},
    {Msg::QueueSizeOf, u"%1 of %2", u"%1 из %2"},
    {Msg::QueueSpeed, u"%1 MB/s", u"%1 МБ/с"},
    {Msg::QueueAdded, u"[*] Added to the queue: %1", u"[*] Добавлено в очередь: %1"},
    {Msg::LinkNotTakenBusy, u"[Warning] A download runs and the queue is off: %1 was not taken.",
     u"[Уведомление] Идёт закачка, а очередь выключена: ссылка %1 не принята."},
    {Msg::QueueAlreadyThere, u"[*] Already in the queue (entry %2, %3): %1",
     u"[*] Уже в очереди (строка %2, %3): %1"},
    {Msg::QueueFileDamaged, u"[Warning] The queue file was damaged; it was set aside as %1.",
     u"[Уведомление] Файл очереди повреждён; он отложен как %1."},
    {Msg::QueueFileNotSetAside,
     u"[Warning] The queue file %1 is damaged and could not be set aside (%2); it is left as it is, and the queue is not kept in this run.",
     u"[Уведомление] Файл очереди %1 повреждён, и его не удалось отложить (%2); он оставлен как есть, и очередь в этом запуске не сохраняется."},
    {Msg::QueueFileNewer,
     u"[Warning] The queue file %1 was written by a newer version of Kovinta; it is left as it is, and the queue is not kept in this run.",
     u"[Уведомление] Файл очереди %1 записан более новой версией Kovinta; он оставлен как есть, и очередь в этом запуске не сохраняется."},
    {Msg::QueueFileUnwritten,
     u"[Warning] Unable to write to %1: %2. The file is left as it was; the queue is written again at its next change.",
     u"[Уведомление] Невозможно записать в %1: %2. Файл оставлен как был; очередь будет записана снова при следующем изменении."},
    {Msg::AddLinksTitle, u"Add links", u"Добавить ссылки"},
    {Msg::AddLinksPrompt,
     u"Links to add to the queue, one a line or separated by blanks; lines beginning with # are skipped:",
     u"Ссылки для добавления в очередь, по одной в строке или через пробел; строки, начинающиеся с #, пропускаются:"},
    {Msg::QueueLinksAdded, u"[*] Links added to the queue: %1; duplicates skipped: %2.",
     u"[*] Добавлено ссылок в очередь: %1; пропущено повторов: %2."},
    {Msg::QueueLinksAddedNotLinks, u"[*] Links added to the queue: %1; duplicates skipped: %2; not links: %3.",
     u"[*] Добавлено ссылок в очередь: %1; пропущено повторов: %2; не ссылки: %3."},
    {Msg::QueueLinesMore, u"%1 and %2 more", u"%1 и ещё %2"},
    {Msg::QueueLinksCopied, u"[*] Links copied to the clipboard: %1", u"[*] Ссылки скопированы в буфер обмена: %1"},
    {Msg::QueuePauseCaption, u"Pause queue", u"Пауза очереди"},
    {Msg::QueueStartCaption, u"Start queue", u"Запустить очередь"},
    {Msg::QueuePaused, u"[*] The queue is paused: no new download starts until Start queue.",
     u"[*] Очередь приостановлена: новые загрузки не начнутся до нажатия «Запустить очередь»."},
    {Msg::QueueStarted, u"[*] The queue goes on.", u"[*] Очередь продолжается."},
    {Msg::QueueIsPaused, u"[*] The queue is paused; Start queue goes on with it.",
     u"[*] Очередь приостановлена; «Запустить очередь» продолжит её."},
    {Msg::QueueRunsTotal, u"Downloads: %1, %2%", u"Загрузок: %1, %2%"},
    {Msg::ListReading, u"[*] Reading the list %1...", u"[*] Чтение списка %1..."},
    {Msg::ListFound, u"[*] Videos found in the list: %1", u"[*] Найдено видео в списке: %1"},
    {Msg::ListCut, u"[Warning] The list holds more videos; only the first %1 are taken.",
     u"[Уведомление] В списке больше видео; взяты только первые %1."},
    {Msg::ListPageFailed, u"[Error] A page of the list could not be read (%1); the list ends with the videos found before it.",
     u"[Ошибка] Не удалось прочитать страницу списка (%1); список заканчивается найденными до неё видео."},
    {Msg::ListStalled, u"[Error] A page of the list (%1) gave no new videos; the list ends with the videos found before it.",
     u"[Ошибка] Страница списка (%1) не дала новых видео; список заканчивается найденными до неё видео."},
    {Msg::ListTooManyPages, u"[Error] The list has more than %1 pages; only the videos of the first %1 are taken.",
     u"[Ошибка] В списке больше %1 страниц; взяты только видео первых %1."},
    {Msg::ListConfirm, u"Add %1 videos to the queue?", u"Добавить в очередь видео: %1?"},
    {Msg::QuitWhileBusy, u"A download is running. Quit and stop it?", u"Идёт загрузка. Выйти и остановить её?"},
    {Msg::CoverNotAttached, u"[Warning] The video is saved without its cover: %1: %2",
     u"[Уведомление] Видео сохранено без обложки: %1: %2"},
    {Msg::RefusalNoSuchVideo, u"[Error] There is no such video on the service.",
     u"[Ошибка] Такого видео на сервисе нет."},
    {Msg::RefusalNoVideo, u"[Error] The service gives no video for this link.",
     u"[Ошибка] Сервис не даёт видео по этой ссылке."},
    {Msg::RefusalBlocked, u"[Error] The video is blocked in your region.", u"[Ошибка] Видео заблокировано в вашем регионе."},
    {Msg::RefusalSubscribersOnly, u"[Error] The video is for subscribers only.",
     u"[Ошибка] Видео доступно только подписчикам."},
    {Msg::RefusalPaid, u"[Error] The video is paid.", u"[Ошибка] Видео платное."},
    {Msg::RefusalProtected, u"[Error] The video is protected (DRM) and cannot be saved.",
     u"[Ошибка] Видео защищено (DRM), сохранить его нельзя."},
    {Msg::RefusalNotPublishedYet, u"[Error] The video is not published yet; it comes out on %1.",
     u"[Ошибка] Видео ещё не опубликовано; оно выйдет %1."},
    {Msg::RefusalOther, u"[Error] The service refuses to give the video.", u"[Ошибка] Сервис отказывается отдать видео."},
    {Msg::ServiceSays, u"[*] The service says: %1", u"[*] Сервис сообщает: %1"},
    {Msg::ListVideoSkipped, u"[Warning] Skipped %1: %2", u"[Уведомление] Пропущено %1: %2"},
    {Msg::ListSkipped, u"[*] Videos skipped in the list: %1", u"[*] Пропущено видео в списке: %1"},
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
