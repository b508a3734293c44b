#pragma once

#include "core/read_limits.h"

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

// The title lookup: the service's track-info page for a track, its title, and
// the file name made of it; the worker thread that fetches the page; and the
// auto-download wait with its one-name hand-over.

// The track-info page of `trackId`: `prefix` (ends in "/trackinfo/"), the id, ".html".
QString trackInfoUrl(const QString& prefix, const QString& trackId);

// The lookup's time-out in seconds: `getNameTimeout` when it lies in 2 to 9,
// else 4.
int titleLookupTimeout(std::uint8_t getNameTimeout);

// True once `received` holds the end of the title element.
bool titleElementArrived(const QByteArray& received);

// The text of the page's <title> element when its whole content is one CDATA
// section (any letter case); empty when there is none. The page is UTF-8. Time
// linear in the page's size.
QString pageTitle(const QByteArray& page);

// The "title" of the JSON video information of today's video links; empty when
// the answer is not a JSON object or has none.
QString videoInfoTitle(const QByteArray& json);

// The title as a file name (trimmed, made safe) placed in the folder that the
// save field `fieldText` names. Empty when the title leaves no name.
QString titleSavePath(const QString& title, const QString& fieldText);

// One lookup: fetches the page on its own thread and hands what arrived to
// delivered(), queued to the thread that made it (the window's). It ends right
// after; a lookup that was cancelled delivers nothing.
class TThreadGetName final : public QThread {
    Q_OBJECT

public:
    struct Request {
        QString link;   // the link field's text the lookup is for
        QString url;    // the track-info page
        QString proxy;  // Proxy_string() of the moment; empty: straight to the server
        bool deliver_to_pending = false;
        // `url` is the JSON video information of today's video links, not a
        // track-info page: read whole, its "title" is the title.
        bool videoInfo = false;
        // Not empty: fetched first (whole, as JSON), and `urlAfterLead` makes
        // of its answer the address asked in place of `url`; empty from it
        // delivers nothing found. A numeric video link is named this way: its
        // stream options name the video whose information holds the title.
        QString leadUrl;
        std::function<QString(const QByteArray& leadAnswer)> urlAfterLead;
        QString userAgent;
        QString referer;  // the service's page the requests name as where they come from
        int timeoutSeconds = 4;
    };

    explicit TThreadGetName(Request request, QObject* parent = nullptr);
    ~TThreadGetName() override;

    const Request& request() const { return m_request; }
    // Abandons the fetch (noticed within about a second); safe from any thread.
    void cancel() { m_cancelled = true; }

Q_SIGNALS:
    void delivered(const QByteArray& page_text);

protected:
    void run() override;  // Execute

private:
    const Request m_request;
    std::atomic<bool> m_cancelled{false};
};

// The auto-download timer's state: the ticks of the current waiting period and
// the name a lookup hands over for it. A name belongs to the link it was looked
// up for and is wanted only while a waiting period runs: one that arrives after
// the period ended, or for a link no longer in the field, is dropped and never
// used for another link.
class AutoNameWait final {
public:
    enum class Step {
        Wait,      // the lookup still runs
        Download,  // start the download
        GiveUp,    // the waiting period is over, no download
    };
    struct TickResult {
        Step step = Step::Wait;
        std::optional<QString> saveName;  // Download: the looked-up name; none: the field's text
    };

    // A waiting period begins (the timer is armed), from tick zero.
    void arm();
    // The period ends (the timer stopped); a pending name goes with it.
    void disarm();
    bool armed() const { return m_armed; }
    std::uint8_t ticks() const { return m_ticks; }  // autoname_ticks

    // The lookup's result for `link`: kept when a waiting period runs for that
    // link and it is still `currentLink`; false when it was dropped.
    bool Put_pending_name(const QString& link, const QString& name, const QString& currentLink);
    // The pending name for `currentLink`, emptying the slot either way.
    std::optional<QString> Take_pending_name(const QString& currentLink);

    // One tick of the timer. `limit` is get_name_timeout; after Download and
    // GiveUp the period has ended.
    TickResult tick(int limit, bool lookupRunning, const QString& currentLink);

private:
    struct Pending {
        QString link;
        QString name;
    };
    bool m_armed = false;
    std::uint8_t m_ticks = 0;
    std::optional<Pending> m_pending;
};
