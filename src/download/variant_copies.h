#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The copies of the variant a download saves (its playlist's addresses, the
// primary first) and the one in use. A copy that fails is left for the rest of
// the run; when the last fails too, the reason names each host's.
class VariantCopies {
public:
    explicit VariantCopies(QList<QUrl> playlists);

    const QUrl& playlist() const { return m_playlists[m_current]; }
    // Whether a copy is left after the one in use.
    bool hasReserve() const { return m_current + 1 < m_playlists.size(); }
    // The one in use failed for `reason`: takes the next. False when none is left.
    bool moveOn(const QString& reason);
    // The host (and port, when the address names one) of the copy in use.
    QString host() const { return hostOf(playlist()); }
    // `reason` for the copy in use, after each failed copy's own: "HOST: why; ...".
    // Just `reason` when no copy failed before.
    QString reasons(const QString& reason) const;

    static QString hostOf(const QUrl& url);

private:
    QList<QUrl> m_playlists;
    qsizetype m_current = 0;
    QStringList m_failures;  // "HOST: why", one for each copy left
};
