// The download engine's side of the window: starting wget and rtmpdump, the
// progress display fed from their output, and the end of a download.
#include "window/main_window.h"

#include "core/link_patterns.h"
#include "core/regex_matcher.h"
#include "core/run_state.h"
#include "download/download_outcome.h"
#include "download/ffmpeg_command.h"
#include "download/hls_downloader.h"
#include "download/process_runner.h"
#include "download/rtmpdump_command.h"
#include "download/tool_output.h"
#include "download/tool_path.h"
#include "download/wget_command.h"
#include "naming/file_names.h"
#include "naming/proxy_string.h"
#include "settings/app_settings.h"
#include "window/image_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>

#include <cstdio>
#include <exception>

namespace {

const QString& flvExtension()
{
    static const QString extension = QStringLiteral(".flv");
    return extension;
}

}  // namespace

void Tfrm_main::Connect_download_handlers()
{
    connect(doscom, &ProcessRunner::newLine, this, &Tfrm_main::doscomNewLine);
    connect(doscom, &ProcessRunner::terminated, this,
            [this](int exitCode) { doscomTerminated(static_cast<quint32>(exitCode)); });
    connect(doscom, &ProcessRunner::startFailed, this, &Tfrm_main::doscomStartFailed);
    // The Stop button is also the window's cancel button: Escape presses it (its
    // shortcut, set with the layout).
    connect(btn_stop, &QPushButton::clicked, this, &Tfrm_main::btn_stopClick);
}

int Tfrm_main::Http_download(const QString& link, const QString& target)
{
    // wget speaks no SOCKS: handed "socks=HOST:PORT" as its HTTP proxy it looks the
    // text up as a host name and fails with a network error that names no cause.
    if (AppSettings.proxy_using && AppSettings.proxy_type) {
        Log(Msg::WgetCannotUseSocks);
        Stop_download();
        return -1;
    }

    WgetRequest request;
    request.toolPath = resolveToolPath(AppSettings.wget_binary, Local_dir());
    request.link = link;
    request.outputFile = Add_extension(target, flvExtension());
    request.proxy = Proxy_string(AppSettings);
    Log(Text(Msg::OutputFileName).arg(request.outputFile));
    const ToolCommand command = wgetCommand(AppSettings, request);
    Debug(QStringLiteral("HTTP_download() link was found."));

    RunState.http_download_running = true;
    gprg->setTextVisible(true);
    Set_tray_animation(true);
    Log(Msg::Downloading);
    doscom->start(command);
    return 0;
}

int Tfrm_main::Rtmp_download(const QString& link, const QString& target)
{
    // A replacement pattern from regexp.txt must keep the groups' meaning: 1 the
    // server, 2 the application, 3 the play path. An invalid one throws here and
    // reaches the application's handler; nothing is started.
    RegexMatcher matcher(LinkPatternTable->expressionOf(kKindRtmpLink));
    matcher.setSubject(link);
    if (!matcher.match())
        return -1;

    if (AppSettings.proxy_using && !AppSettings.proxy_type) {
        Http_download(rtmpHttpFallbackAddress(AppSettings.video_prefix, matcher.group(3)), target);
        return 2;
    }

    RtmpdumpRequest request;
    request.toolPath = resolveToolPath(AppSettings.rtmpdump_binary, Local_dir());
    request.stream = {matcher.group(1), matcher.group(2), matcher.group(3)};
    request.outputFile = Add_extension(target, flvExtension());
    request.proxy = Proxy_string(AppSettings);
    Log(Text(Msg::OutputFileName).arg(request.outputFile));
    const ToolCommand command = rtmpdumpCommand(AppSettings, request);
    Log(Text(Msg::RtmpAddress).arg(matcher.group(0)));
    Debug(QStringLiteral("RTMP_download() command: \r\n") + command.commandLine);

    RunState.rtmp_download_running = true;
    gprg->setTextVisible(true);
    Set_tray_animation(true);
    Log(Msg::Downloading);
    doscom->start(command);
    return 0;
}

void Tfrm_main::doscomNewLine(const QString& NewLine, OutputType Type)
{
    // In debug mode the lines are logged as they come instead of shown as
    // progress; they are still read, since how far a tool got decides whether
    // its end counts as complete.
    const bool debug = AppSettings.debug_mode;
    if (debug)
        Log(NewLine);
    if (Type != otEntireLine)
        return;
    if (!m_toolOutput)
        m_toolOutput = std::make_shared<ToolOutputParser>(QLocale::system());

    if (m_hlsRunning && m_ffmpegOutput) {
        const ProgressUpdate update = m_ffmpegOutput->line(NewLine);
        if (!debug)
            Show_progress(update);
    } else if (RunState.rtmp_download_running) {
        if (const std::optional<double> reached = rtmpdumpIncompletePercent(NewLine)) {
            m_rtmpdumpPosition.percent = *reached;
            return;
        }
        if (const auto position = rtmpdumpSecondsAndPercent(NewLine))
            m_rtmpdumpPosition = {position->second, position->first};
        const ProgressUpdate update = m_toolOutput->rtmpdumpLine(NewLine);
        if (update.gauge) {
            if (debug)
                return;
            gprg->setValue(*update.gauge);
            Set_panel_text(*update.downloaded, 1);
            // Repaint now, so that the display keeps up with a tool that prints
            // faster than the window gets back to its event loop.
            QCoreApplication::processEvents();
        }
    } else if (RunState.http_download_running && !debug) {
        Show_progress(m_toolOutput->wgetLine(NewLine));
    }
}

void Tfrm_main::Show_progress(const ProgressUpdate& update)
{
    if (update.total)
        Set_panel_text(*update.total, 2);
    if (update.downloaded)
        Set_panel_text(*update.downloaded, 1);
    if (update.gauge)
        gprg->setValue(*update.gauge);
}

void Tfrm_main::doscomTerminated(quint32 ExitCode)
{
    // The code as the tools' own convention reads it: a signed 32-bit number.
    const auto code = static_cast<qint32>(ExitCode);
    const DownloadTool tool = m_hlsRunning                     ? DownloadTool::Ffmpeg
                              : RunState.rtmp_download_running ? DownloadTool::Rtmpdump
                                                               : DownloadTool::Wget;
    DownloadOutcome outcome = downloadOutcome(tool, code, rtmpdumpReachedTheEnd(m_rtmpdumpPosition));
    // ffmpeg ends with 0 also when a segment broke off: the length written says more.
    const bool fellShort =
        outcome == DownloadOutcome::Complete && tool == DownloadTool::Ffmpeg && m_ffmpegOutput && m_ffmpegOutput->fellShort();
    if (fellShort)
        outcome = DownloadOutcome::Failed;
    m_lastOutcome = outcome;
    m_rtmpdumpPosition = {};
    switch (outcome) {
    case DownloadOutcome::Complete:
        Log(Msg::DownloadComplete);
        Show_balloon(Msg::BalloonComplete, QSystemTrayIcon::Information);
        // The next download proposes the same folder, without a file name.
        edt_savename->setEditText(directoryPart(edt_savename->currentText()));
        break;
    case DownloadOutcome::Cancelled:
        Log(Msg::OperationCanceled);
        break;
    case DownloadOutcome::Failed:
        if (fellShort)
            Log(Text(Msg::HlsIncomplete)
                    .arg(formatDuration(m_ffmpegOutput->writtenSeconds()),
                         formatDuration(m_ffmpegOutput->durationSeconds())));
        else
            Log(Text(Msg::DownloadFailed).arg(code));
        Report_hidden_failure();
        break;
    }
    RunState.rtmp_download_running = false;
    RunState.http_download_running = false;
    m_hlsRunning = false;
    Stop_download();
}

void Tfrm_main::doscomStartFailed(const QString& CommandLine)
{
    const QString text = Text(Msg::ToolDoesNotExist).arg(CommandLine);
    if (m_toolErrorsToStderr) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    // Not modal: the termination report that follows must reach the window while
    // the box is up, and nothing may wait on the user.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Kovinta"), text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("doscom_error"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void Tfrm_main::Stop_download()
{
    try {
        // The runner kills the tool without waiting for it: it answers "not
        // running" at once, and the tool's end is reported when it has gone.
        hls_fetch->stop();
        doscom->stop();
        if (doscom->isRunning()) {
            Log(Msg::UnableToKill);
            return;
        }
        Set_busy_buttons(false);
        gprg->setTextVisible(false);
        gprg->setValue(0);
        Set_tray_animation(false);
        Set_panel_text(QString(), 1);
        Set_panel_text(QString(), 2);
    } catch (const std::exception& error) {
        Log(Text(Msg::CriticalErrorTag) + QString::fromUtf8(error.what()));
    }
}

void Tfrm_main::Set_busy_buttons(bool busy)
{
    btn_download->setEnabled(!busy);
    btn_stop->setEnabled(busy);
}

void Tfrm_main::btn_stopClick()
{
    Stop_download();
}

void Tfrm_main::Set_panel_text(const QString& text, int index)
{
    if (index == 1 || index == 2) {
        advbar_panel[index]->setText(text);
        Name_status_panels();
    }
}

// Set_tray_animation is the tray's: main_window_tray.cpp.
