#pragma once

#include "download/download_queue.h"
#include "download/tool_output.h"

#include <QLocale>
#include <QString>

#include <deque>
#include <optional>
#include <utility>

// What the Queue page shows of each entry, one column each, with no window.
enum class QueueColumn { Name, State, Progress, Size, Speed, TimeLeft, Link };
inline constexpr int kQueueColumnCount = 7;

// The entry under way as its tool reports it: the gauge, the amounts the status
// bar shows, and the speed and time left drawn from how they move.
class QueueRunProgress final {
public:
    // `locale` reads the amounts back (they are written in the system's).
    explicit QueueRunProgress(const QLocale& locale = QLocale::system());

    // A report at `msecs` on a steady clock.
    void update(const ProgressUpdate& update, qint64 msecs);

    const QLocale& locale() const { return m_locale; }
    std::optional<int> percent() const { return m_percent; }
    QString downloaded() const { return m_downloaded; }
    QString total() const { return m_total; }
    // Over the last few seconds; none until two amounts half a second apart.
    std::optional<double> bytesPerSecond() const;
    // From how fast the gauge moved since its first report; none before it moved.
    std::optional<double> secondsLeft() const;

private:
    QLocale m_locale;
    std::optional<int> m_percent;
    QString m_downloaded;
    QString m_total;
    std::deque<std::pair<qint64, double>> m_amounts;  // (msecs, bytes), the last few seconds
    std::optional<std::pair<qint64, int>> m_firstPercent;
    qint64 m_lastMsecs = 0;
};

// An amount as the status bar shows it ("1,234.50 MB" in `locale`, or
// rtmpdump's own "1234.567 kB") in bytes; none for any other text.
std::optional<double> shownAmountBytes(const QString& shown, const QLocale& locale);

// The entry's name: its file's name (the video's title once looked up), else
// its link while the file is still only a folder.
QString queueEntryName(const QueueEntry& entry);
// A logged line without its leading tag ("[Error] ", "[Ошибка] ", "[*] ").
QString withoutLogTag(const QString& line);
// The state in words; a failed entry's with its reason.
QString queueStateText(const QueueEntry& entry, bool russian);
// The text of one cell; `running` is the progress of this entry when it is
// the one under way (null otherwise).
QString queueCellText(const QueueEntry& entry, QueueColumn column, const QueueRunProgress* running, bool russian);
// The column's title.
QString queueColumnTitle(QueueColumn column, bool russian);
