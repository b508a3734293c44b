#pragma once

#include "download/latest_job.h"
#include "download/rutube_list.h"
#include "settings/app_settings.h"

#include <QObject>

// Reads a list of videos page after page on a thread of its own, with the
// fetch of the service's other questions (user agent, proxy, time-outs of the
// settings), so that the window goes on answering meanwhile. One list at a
// time: a new one, or cancel(), abandons the one before, whose result is then
// never reported.
class RutubeListReader final : public QObject {
    Q_OBJECT

public:
    explicit RutubeListReader(QObject* parent = nullptr);
    // Abandons what runs and waits for its thread (about a second at most).
    ~RutubeListReader() override;

    // The settings are copied: the fetch uses them as they are now.
    void read(const RutubeListLink& link, const TAppSettings& settings);
    // Abandons the current list; true when one was being read.
    bool cancel();
    bool isReading() const { return m_jobs.isRunning(); }

Q_SIGNALS:
    // The pages are being read; `name` is the list's name when the service
    // gave one.
    void reading(const QString& name);
    void finished(const RutubeListRead& result);

private:
    LatestJob m_jobs;
};
