#include "app/headless_download.h"

#include "app/command_line.h"
#include "app/link_file.h"
#include "app/signal_quit.h"
#include "core/app_error.h"
#include "core/exception_guard.h"
#include "core/clipboard_rules.h"
#include "core/link_patterns.h"
#include "core/logger.h"
#include "core/program_folder.h"
#include "core/version.h"
#include "download/download_engine.h"
#include "download/download_request.h"
#include "download/rutube_list_reader.h"
#include "naming/file_names.h"
#include "settings/app_settings.h"
#include "settings/secret_box.h"
#include "settings/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <functional>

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

// An exception that escapes an event handler is logged; the program goes on.
class HeadlessApplication final : public QCoreApplication {
public:
    HeadlessApplication(int& argc, char** argv) : QCoreApplication(argc, argv)
    {
        setApplicationName(QStringLiteral("Kovinta"));
        setApplicationVersion(QStringLiteral(KOVINTA_VERSION));
    }
    void setExceptionHandler(std::function<void(const QString&)> handler) { m_handler = std::move(handler); }
    bool notify(QObject* receiver, QEvent* event) override
    {
        return catchingExceptions([&] { return QCoreApplication::notify(receiver, event); }, m_handler, false);
    }

private:
    std::function<void(const QString&)> m_handler = [](const QString&) {};
};

// One download request and the wait for its end: the settings and the
// patterns as the window reads them, the engine, the log on standard output.
// Of the settings only the recent folders are written back, merged into the
// file as it is then.
class HeadlessRun final : public QObject {
public:
    HeadlessRun(const CommandLine& command, ProgramFolder folder)
        : m_command(command),
          m_folder(std::move(folder)),
          m_secrets(SecretBox::defaultKeyFilePath()),
          m_logger([] { return AppSettings.language != 0; }, [] { return AppSettings.debug_mode; })
    {
        connect(&m_logger, &Logger::line, this, [](const QString& line) { printLine(stdout, line); });
        connect(&m_engine, &DownloadEngine::message, &m_logger, &Logger::message);
        connect(&m_engine, &DownloadEngine::text, &m_logger, &Logger::text);
        connect(&m_engine, &DownloadEngine::debug, &m_logger, &Logger::debug);
        connect(&m_engine, &DownloadEngine::toolStartFailed, this, [this](const QString& commandLine) {
            printLine(stderr, m_logger.messageText(Msg::ToolDoesNotExist, {commandLine}));
        });
        connect(&m_engine, &DownloadEngine::folderChosen, this, &HeadlessRun::remember);
        connect(&m_engine, &DownloadEngine::finished, this, &HeadlessRun::toolEnded);
        // The service was asked where the stream is; no tool came of it.
        connect(&m_engine, &DownloadEngine::resolutionEnded, this, [this](bool toolStarted) {
            if (!toolStarted)
                linkEnded(kExitFailed);
        });
        m_engine.setProgramDir(m_folder.dir);
        for (const QString& link : m_command.links)
            m_links.append({link, {}});
        connect(&m_listReader, &RutubeListReader::reading, this, [this](const QString& name) {
            m_logger.message(Msg::ListReading, {name.isEmpty() ? m_listLink : name});
        });
        connect(&m_listReader, &RutubeListReader::finished, this, &HeadlessRun::listRead);
    }

    ~HeadlessRun() override
    {
        m_engine.stop();
        try {
            Save_save_history(settingsPath(), m_history, m_loadedHistory, AppSettings.language != 0);
        } catch (const AppError& error) {
            logError(error.message());
        }
    }

    void logError(const QString& message) { m_logger.text(m_logger.messageText(Msg::CriticalErrorTag) + message); }

    // What the window does when it starts, less the window.
    void load()
    {
        Remove_stale_save_files(settingsPath());
        Load_settings(settingsPath(), AppSettings, m_secrets);
        // For this start only: never written back.
        if (m_command.noMetadata)
            AppSettings.write_metadata = false;
        if (!AppSettings.proxy_password_unopened.isEmpty())
            m_logger.message(Msg::PasswordKeyUnusable, {m_secrets.keyFilePath()});
        LoadedLinkPatterns loaded = loadLinkPatterns(m_folder.dataFile(kLinkPatternFileName));
        if (loaded.usedBuiltIn)
            m_logger.message(Msg::PatternFileMissing, {kLinkPatternFileName});
        m_patterns = std::move(loaded.table);
        m_loadedHistory = Read_save_history(settingsPath());
        for (const QString& folder : std::as_const(m_loadedHistory)) {
            // Earlier versions stored the settings folder when no folder was typed.
            if (!isSettingsFolder(folder))
                m_history << folder;
        }
    }

    // Downloads the links one after another.
    void start() { startNext(); }

    void interrupt()
    {
        m_interrupted = true;
        if (!m_engine.busy()) {
            if (m_listReader.cancel())
                m_logger.message(Msg::OperationCanceled);
            finish(kExitInterrupted);
            return;
        }
        // The end is reported once the tool has gone (a resolution ends at
        // once); only then does the program end.
        m_engine.stop();
    }

private:
    QString settingsPath() const { return m_folder.dir + QStringLiteral("kovinta.ini"); }
    bool isSettingsFolder(const QString& folder) const
    {
        return !m_folder.portable && QDir::cleanPath(folder) == QDir::cleanPath(m_folder.dir);
    }

    // The folder of the request becomes the first of the recent folders.
    void remember(const QString& folder)
    {
        if (isSettingsFolder(folder))
            return;
        m_history.removeAll(folder);
        m_history.prepend(folder);
    }

    void startNext()
    {
        if (m_finished)
            return;  // a signal came first
        if (m_next >= m_links.size()) {
            finish(m_status);
            return;
        }
        const Link item = m_links.at(m_next++);
        const QString& link = item.link;
        // The window's link field takes no more than this; cut, the link would
        // name another file.
        if (link.size() > kMaxClipboardLinkLength) {
            printLine(stderr, QStringLiteral("kovinta: the link is longer than %1 characters").arg(kMaxClipboardLinkLength));
            linkEnded(kExitBadRequest);
            return;
        }
        // As for any command-line program, a relative NAME is relative to the
        // working folder. Without one, the most recent folder, as the window
        // proposes it.
        const QString saveName = !item.saveName.isEmpty() ? item.saveName
                                 : m_command.saveGiven    ? absoluteSaveName(m_command.saveName)
                                 : m_history.isEmpty()    ? m_folder.saveDir
                                                          : m_history.first();
        DownloadEngine::RequestEnd end = DownloadEngine::RequestEnd::NotStarted;
        try {
            // Read once here; the engine takes it as read.
            const DownloadRequest request = makeDownloadRequest(m_patterns, link, saveName, m_folder.saveDir, AppSettings);
            if (request.link.kind == kKindRutubeList) {
                readList(request.link, saveName);
                return;
            }
            end = m_engine.request(request);
        } catch (const AppError& error) {
            logError(error.message());
        } catch (const std::exception& error) {
            logError(QString::fromUtf8(error.what()));
        }
        if (m_finished)
            return;
        if (end == DownloadEngine::RequestEnd::UnknownLink)
            linkEnded(kExitBadRequest);
        else if (end == DownloadEngine::RequestEnd::NotStarted)
            linkEnded(kExitFailed);
    }

    // A list's videos are downloaded in its place, one after another, each
    // under its title in the folder of `saveName`.
    void readList(const ParsedLink& link, const QString& saveName)
    {
        if (!link.list) {
            m_logger.message(Msg::InvalidLink);
            linkEnded(kExitBadRequest);
            return;
        }
        m_listLink = link.address;
        m_listSaveName = saveName;
        m_listReader.read(*link.list, AppSettings);
    }

    void listRead(const RutubeListRead& read)
    {
        for (const ListLogLine& line : listEndLines(read, std::max(1, int(AppSettings.get_name_timeout))))
            m_logger.text(listLineText(line, AppSettings.language != 0));
        if (read.end == ListEnd::Cancelled || read.videos.isEmpty()) {
            linkEnded(kExitFailed);
            return;
        }
        qsizetype at = m_next;
        for (const RutubeListVideo& video : read.videos)
            m_links.insert(at++, {video.link, Join_save_path(rutubeListVideoFileName(video), m_listSaveName)});
        // The list itself is read, unless it broke off: then what it found is
        // downloaded and the run still fails; otherwise its videos decide.
        linkEnded(listBrokeOff(read.end) ? kExitFailed : kExitComplete);
    }

    void toolEnded(DownloadOutcome outcome)
    {
        linkEnded(outcome == DownloadOutcome::Complete ? kExitComplete : kExitFailed);
    }

    // One link is done with `status`: the run's status is the worst of its
    // links' (a bad request before a failure); a signal ends the run.
    void linkEnded(int status)
    {
        if (m_interrupted) {
            finish(kExitInterrupted);
            return;
        }
        if (status == kExitBadRequest || (status == kExitFailed && m_status == kExitComplete))
            m_status = status;
        // After the event that ended this one has been handled everywhere.
        QTimer::singleShot(0, this, &HeadlessRun::startNext);
    }

    void finish(int status)
    {
        if (m_finished)
            return;
        m_finished = true;
        QCoreApplication::exit(status);
    }

    const CommandLine& m_command;
    ProgramFolder m_folder;
    SecretBox m_secrets;
    Logger m_logger;
    DownloadEngine m_engine;
    RutubeListReader m_listReader;
    QString m_listLink;      // the list being read, for its log line
    QString m_listSaveName;  // and where its videos go
    struct Link {
        QString link;
        QString saveName;  // empty: as the command line says
    };
    QList<Link> m_links;  // the command line's, a list's videos in its place
    LinkPatternTable m_patterns;
    QStringList m_loadedHistory;  // as read at start, for the merge at saving
    QStringList m_history;
    qsizetype m_next = 0;  // the next of m_links
    int m_status = kExitComplete;
    bool m_interrupted = false;
    bool m_finished = false;
};

}  // namespace

int runHeadlessDownload(int argc, char** argv, const CommandLine& given)
{
    // The links of the arguments first, then those of each file in turn.
    CommandLine command = given;
    for (const QString& path : given.inputFiles) {
        const LinkFileRead read = readLinkFile(path);
        if (!read.error.isEmpty()) {
            printLine(stderr, QStringLiteral("kovinta: ") + read.error);
            return kExitBadRequest;
        }
        command.links << read.links;
    }
    if (command.links.isEmpty()) {
        printLine(stderr, QStringLiteral("kovinta: no link to download in ") + given.inputFiles.join(QStringLiteral(", ")));
        return kExitBadRequest;
    }
    // No window and no display platform: the engine, the settings and the log.
    HeadlessApplication app(argc, argv);
    HeadlessRun run(command, ProgramFolder::locate(QCoreApplication::applicationDirPath()));
    app.setExceptionHandler([&run](const QString& message) { run.logError(message); });
    try {
        run.load();
    } catch (const AppError& error) {
        run.logError(error.message());
    }

    SignalQuit signalQuit([&run](int) { run.interrupt(); });
    QTimer::singleShot(0, &run, &HeadlessRun::start);
    return app.exec();
    // ~HeadlessRun: the recent folders are saved
}
