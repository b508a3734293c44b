#include "download/link_resolver.h"

#include "naming/proxy_string.h"
#include "naming/web_page.h"

#include <QThread>

#include <atomic>
#include <functional>

struct LinkResolver::Job {
    std::function<void(Job&)> work;
    std::atomic<bool> cancelled{false};
    bool video = false;
    DescriptorResolution descriptor;
    VideoResolution stream;

    std::function<bool()> cancelFlag()
    {
        return [this] { return cancelled.load(); };
    }
};

LinkResolver::LinkResolver(QObject* parent) : QObject(parent) {}

LinkResolver::~LinkResolver()
{
    cancel();
    for (QThread* thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

void LinkResolver::resolveDescriptor(const QString& url, const TAppSettings& settings)
{
    auto job = std::make_shared<Job>();
    job->work = [url, settings](Job& self) {
        const PageResult page =
            Get_page_result(url, Proxy_string(settings), settings, kPageCapBytes, self.cancelFlag());
        self.descriptor.descriptor = parseTrackDescriptor(page.body);
        if (!self.descriptor.descriptor.address.isEmpty())
            self.descriptor.end = ResolutionEnd::Found;
        else
            self.descriptor.end = page.timedOut ? ResolutionEnd::TimedOut : ResolutionEnd::NotFound;
    };
    launch(job);
}

void LinkResolver::resolveVideo(const RutubeVideoLink& link, const TAppSettings& settings)
{
    auto job = std::make_shared<Job>();
    job->video = true;
    job->work = [link, settings](Job& self) {
        const QString proxy = Proxy_string(settings);
        const PageResult page = Get_page_result(rutubeOptionsUrl(settings.api_prefix, link), proxy, settings,
                                                kJsonCapBytes, self.cancelFlag());
        const std::optional<RutubeOptions> options = parseRutubeOptions(page.body);
        // A numeric embed id names no file and no video information: without
        // the video's own id the link leads nowhere.
        if (!options || options->playlist.isEmpty() || (link.numeric() && options->effectiveId.isEmpty())) {
            self.stream.end = page.timedOut ? ResolutionEnd::TimedOut : ResolutionEnd::NotFound;
            return;
        }
        self.stream.playlist = options->playlist;
        self.stream.effectiveId = options->effectiveId;
        self.stream.end = ResolutionEnd::Found;
        if (self.cancelled)
            return;
        // The length drives the gauge; without it ffmpeg's own Duration line does.
        const RutubeVideoLink video = effectiveVideoLink(link, options->effectiveId);
        const PageResult info = Get_page_result(rutubeVideoInfoUrl(settings.api_prefix, video), proxy, settings,
                                                kJsonCapBytes, self.cancelFlag());
        if (const std::optional<RutubeVideoInfo> parsed = videoInfoFromJson(info.body))
            self.stream.durationSeconds = parsed->durationSeconds;
        // Fetched here, off the window's thread, from the answer that named
        // them: their addresses may not outlive it.
        if (settings.save_subtitles && !self.cancelled)
            self.stream.subtitles = fetchSubtitles(options->captions, settings, self.cancelFlag());
    };
    launch(job);
}

bool LinkResolver::cancel()
{
    if (!m_current)
        return false;
    m_current->cancelled = true;
    m_current.reset();
    return true;
}

void LinkResolver::launch(const std::shared_ptr<Job>& job)
{
    cancel();
    m_current = job;
    QThread* thread = QThread::create([job] { job->work(*job); });
    // Queued to this object's thread: the result is read there once the
    // worker has finished with it.
    connect(thread, &QThread::finished, this, [this, thread, job] { jobEnded(thread, job); });
    m_threads.append(thread);
    thread->start();
}

void LinkResolver::jobEnded(QThread* thread, const std::shared_ptr<Job>& job)
{
    m_threads.removeOne(thread);
    thread->deleteLater();
    if (job != m_current)
        return;  // abandoned
    m_current.reset();
    if (job->video)
        Q_EMIT videoResolved(job->stream);
    else
        Q_EMIT descriptorResolved(job->descriptor);
}
