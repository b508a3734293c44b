#pragma once

// Which end reports of a tool belong to the run under way. The process runner
// and the segment downloader answer every run with one end report; a stopped
// run's report (the stop code) comes once its tool has really gone, which may
// be after a later run started, or even after that run ended. Such a report is
// not the later run's end.
class EndReports final {
public:
    explicit EndReports(int stopCode) : m_stopCode(stopCode) {}

    // A run starts; `replacedRunning`: one still running was stopped for it.
    void started(bool replacedRunning)
    {
        if (replacedRunning)
            ++m_stopsDue;
        m_live = true;
        m_lastStopped = false;
    }
    // stop() was called; `wasRunning`: a run was under way.
    void stopped(bool wasRunning)
    {
        if (!wasRunning)
            return;
        ++m_stopsDue;
        m_live = false;
        m_lastStopped = true;
    }
    // True when the end report with `exitCode` is the end of the current run:
    // the live run's own end, or the report of the last stop when no run
    // started after it (reported once).
    bool belongsToCurrentRun(int exitCode)
    {
        if (exitCode == m_stopCode && m_stopsDue > 0) {
            --m_stopsDue;
            if (m_stopsDue > 0 || !m_lastStopped)
                return false;
            m_lastStopped = false;
            return true;
        }
        m_live = false;
        return true;
    }

private:
    int m_stopCode;
    int m_stopsDue = 0;
    bool m_live = false;
    bool m_lastStopped = false;
};
