#include "download/queue_rows.h"

#include "core/messages.h"
#include "download/ffmpeg_command.h"
#include "naming/file_names.h"

#include <cmath>

namespace {

constexpr qint64 kSpeedWindowMsecs = 3000;  // long enough to smooth wget's bursts, short enough to follow a change
constexpr qint64 kShortestSpan = 500;

}  // namespace

QueueRunProgress::QueueRunProgress(const QLocale& locale) : m_locale(locale) {}

void QueueRunProgress::update(const ProgressUpdate& update, qint64 msecs)
{
    m_lastMsecs = msecs;
    if (update.total)
        m_total = update.total->trimmed();
    if (update.downloaded) {
        m_downloaded = update.downloaded->trimmed();
        if (const std::optional<double> bytes = shownAmountBytes(m_downloaded, m_locale)) {
            m_amounts.emplace_back(msecs, *bytes);
            while (m_amounts.size() > 2 && msecs - m_amounts[1].first >= kSpeedWindowMsecs)
                m_amounts.pop_front();
        }
    }
    if (update.gauge) {
        m_percent = update.gauge;
        if (!m_firstPercent)
            m_firstPercent = std::pair{msecs, *update.gauge};
    }
}

std::optional<double> QueueRunProgress::bytesPerSecond() const
{
    if (m_amounts.size() < 2)
        return std::nullopt;
    const auto& [fromMsecs, fromBytes] = m_amounts.front();
    const auto& [toMsecs, toBytes] = m_amounts.back();
    if (toMsecs - fromMsecs < kShortestSpan)
        return std::nullopt;
    return std::max(0.0, (toBytes - fromBytes) * 1000.0 / double(toMsecs - fromMsecs));
}

std::optional<double> QueueRunProgress::secondsLeft() const
{
    if (!m_firstPercent || !m_percent)
        return std::nullopt;
    const auto [fromMsecs, fromPercent] = *m_firstPercent;
    const int moved = *m_percent - fromPercent;
    if (moved <= 0 || m_lastMsecs - fromMsecs < kShortestSpan)
        return std::nullopt;
    const double perPercent = double(m_lastMsecs - fromMsecs) / 1000.0 / moved;
    return perPercent * (100 - *m_percent);
}

std::optional<double> shownAmountBytes(const QString& shown, const QLocale& locale)
{
    const QString text = shown.trimmed();
    const auto number = [&](QStringView digits, const QLocale& in) -> std::optional<double> {
        bool ok = false;
        const double value = in.toDouble(digits.trimmed(), &ok);
        return ok && std::isfinite(value) && value >= 0 ? std::optional<double>(value) : std::nullopt;
    };
    if (text.endsWith(QLatin1String(" MB"))) {
        const auto megabytes = number(QStringView(text).chopped(3), locale);
        return megabytes ? std::optional<double>(*megabytes * 1048576.0) : std::nullopt;
    }
    if (text.endsWith(QLatin1String(" kB"))) {
        const auto kilobytes = number(QStringView(text).chopped(3), QLocale::c());
        return kilobytes ? std::optional<double>(*kilobytes * 1024.0) : std::nullopt;
    }
    return std::nullopt;
}

QString queueEntryName(const QueueEntry& entry)
{
    const QString name = fileNamePart(entry.file);
    return name.isEmpty() ? entry.link : name;
}

QString withoutLogTag(const QString& line)
{
    const QString text = line.trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return text;
    const qsizetype end = text.indexOf(QLatin1Char(']'));
    return end < 0 ? text : text.mid(end + 1).trimmed();
}

QString queueStateText(const QueueEntry& entry, bool russian)
{
    switch (entry.state) {
    case QueueState::Waiting: return messageText(Msg::QueueWaiting, russian);
    case QueueState::Resolving: return messageText(Msg::QueueResolving, russian);
    case QueueState::Downloading: return messageText(Msg::QueueDownloading, russian);
    case QueueState::Done: return messageText(Msg::QueueDone, russian);
    case QueueState::Failed: {
        const QString reason = withoutLogTag(entry.message);
        return reason.isEmpty() ? messageText(Msg::QueueFailedNoReason, russian)
                                : messageText(Msg::QueueFailed, russian).arg(reason);
    }
    case QueueState::Cancelled: return messageText(Msg::QueueCancelled, russian);
    }
    return {};
}

QString queueCellText(const QueueEntry& entry, QueueColumn column, const QueueRunProgress* running, bool russian)
{
    switch (column) {
    case QueueColumn::Name: return queueEntryName(entry);
    case QueueColumn::State: return queueStateText(entry, russian);
    case QueueColumn::Link: return entry.link;
    default: break;
    }
    if (!running || entry.state != QueueState::Downloading)
        return {};
    switch (column) {
    case QueueColumn::Progress:
        return running->percent() ? QStringLiteral("%1%").arg(*running->percent()) : QString();
    case QueueColumn::Size: {
        // The total beside the amount only when it is one (for HLS it is the length).
        const QString total = running->total();
        if (!running->downloaded().isEmpty() && total.endsWith(QLatin1String(" MB")))
            return messageText(Msg::QueueSizeOf, russian).arg(running->downloaded(), total);
        return running->downloaded();
    }
    case QueueColumn::Speed: {
        const std::optional<double> speed = running->bytesPerSecond();
        return speed ? messageText(Msg::QueueSpeed, russian)
                           .arg(running->locale().toString(*speed / 1048576.0, 'f', 2))
                     : QString();
    }
    case QueueColumn::TimeLeft: {
        const std::optional<double> left = running->secondsLeft();
        return left ? formatDuration(*left) : QString();
    }
    default: return {};
    }
}

QString queueColumnTitle(QueueColumn column, bool russian)
{
    switch (column) {
    case QueueColumn::Name: return messageText(Msg::QueueColumnName, russian);
    case QueueColumn::State: return messageText(Msg::QueueColumnState, russian);
    case QueueColumn::Progress: return messageText(Msg::QueueColumnProgress, russian);
    case QueueColumn::Size: return messageText(Msg::QueueColumnSize, russian);
    case QueueColumn::Speed: return messageText(Msg::QueueColumnSpeed, russian);
    case QueueColumn::TimeLeft: return messageText(Msg::QueueColumnTimeLeft, russian);
    case QueueColumn::Link: return messageText(Msg::QueueColumnLink, russian);
    }
    return {};
}
