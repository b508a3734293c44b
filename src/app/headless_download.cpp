#include "app/headless_download.h"

#include "app/command_line.h"
#include "app/signal_quit.h"
#include "core/app_error.h"
#include "core/run_state.h"
#include "download/download_outcome.h"
#include "download/hls_downloader.h"
#include "download/process_runner.h"
#include "naming/file_names.h"
#include "window/kovinta_application.h"
#include "window/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void printLine(FILE* stream, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The folder part made absolute against the working folder; the file name
// part, if any, kept as typed. An empty NAME stays empty (the default folder).
QString absoluteSaveName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return name;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = QDir::current().absoluteFilePath(name.left(slash + 1));
    return Resolve_save_folder(folder, QDir::currentPath(), QDir::currentPath()) + name.mid(slash + 1);
}

// One download request and the wait for its end.
class HeadlessRun final : public QObject {
public:
    HeadlessRun(Tfrm_main& window, const CommandLine& command) : m_window(window), m_command(command)
    {
        // After the window's own handler: the outcome is logged when this runs.
        connect(m_window.doscom, &ProcessRunner::terminated, this, &HeadlessRun::toolEnded);
        // A video on demand over HLS ends here instead (a live one through doscom).
        connect(m_window.hls_fetch, &HlsDownloader::finished, this, &HeadlessRun::toolEnded);
        // The service was asked where the stream is; no tool came of it.
        connect(&m_window, &Tfrm_main::resolutionEnded, this, [this](bool toolStarted) {
            if (!toolStarted)
                finish(m_interrupted ? kExitInterrupted : kExitFailed);
        });
    }

    void start()
    {
        if (m_finished)
            return;  // a signal came first
        // The link field takes no more than this; cut, the link would name
        // another file.
        if (m_command.link.size() > m_window.edt_ads->maxLength()) {
            printLine(stderr, QStringLiteral("kovinta: the link is longer than %1 characters")
                                  .arg(m_window.edt_ads->maxLength()));
            finish(kExitBadRequest);
            return;
        }
        m_window.edt_ads->setText(m_command.link);
        // As for any command-line program, a relative NAME is relative to the
        // working folder (the window takes it below the default save folder).
        if (m_command.saveGiven)
            m_window.edt_savename->setEditText(absoluteSaveName(m_command.saveName));

        Tfrm_main::RequestEnd end = Tfrm_main::RequestEnd::NotStarted;
        try {
            // What the Download button does.
            end = m_window.Request_download(m_window.edt_ads->text(), m_window.edt_savename->currentText());
        } catch (const AppError& error) {
            m_window.app_events1Exception(error.message());
        } catch (const std::exception& error) {
            m_window.app_events1Exception(QString::fromUtf8(error.what()));
        }
        if (m_finished)
            return;
        if (end == Tfrm_main::RequestEnd::UnknownLink)
            finish(kExitBadRequest);
        else if (end == Tfrm_main::RequestEnd::NotStarted)
            finish(m_interrupted ? kExitInterrupted : kExitFailed);
    }

    void interrupt()
    {
        m_interrupted = true;
        if (!m_window.Download_busy()) {
            finish(kExitInterrupted);
            return;
        }
        // The end is reported once the tool has gone (a resolution ends at
        // once); only then does the program end.
        m_window.Stop_download();
    }

private:
    void toolEnded(int /*exitCode: the window has read it*/)
    {
        if (m_interrupted)
            finish(kExitInterrupted);
        else
            finish(m_window.lastDownloadOutcome() == DownloadOutcome::Complete ? kExitComplete : kExitFailed);
    }

    void finish(int status)
    {
        if (m_finished)
            return;
        m_finished = true;
        QCoreApplication::exit(status);
    }

    Tfrm_main& m_window;
    const CommandLine& m_command;
    bool m_interrupted = false;
    bool m_finished = false;
};

}  // namespace

int runHeadlessDownload(int argc, char** argv, const CommandLine& command)
{
    // No display is needed: the offscreen platform, chosen before the
    // application object reads the variable.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KovintaApplication app(argc, argv);
    auto window = std::make_unique<Tfrm_main>(
        Tfrm_main::Options{ProgramFolder::locate(QCoreApplication::applicationDirPath()), {}, true, {}, true});
    Tfrm_main* frm_main = window.get();
    app.setExceptionHandler([frm_main](const QString& message) { frm_main->app_events1Exception(message); });

    // What start-up logged (a missing pattern file, say) came before the echo.
    const QString startUp = frm_main->m_log->toPlainText();
    if (!startUp.isEmpty()) {
        for (const QString& line : startUp.split(QLatin1Char('\n')))
            printLine(stdout, line);
    }
    frm_main->setLogEcho([](const QString& line) { printLine(stdout, line); });
    frm_main->setToolErrorsToStderr(true);

    HeadlessRun run(*frm_main, command);
    SignalQuit signalQuit([&run](int) { run.interrupt(); });
    QTimer::singleShot(0, &run, &HeadlessRun::start);

    const int status = app.exec();
    window.reset();  // shutdown: the settings and the recent folders are saved here
    return status;
}
