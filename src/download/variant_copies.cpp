#include "download/variant_copies.h"

VariantCopies::VariantCopies(QList<QUrl> playlists) : m_playlists(std::move(playlists))
{
    if (m_playlists.isEmpty())
        m_playlists.append(QUrl());
}

bool VariantCopies::moveOn(const QString& reason)
{
    if (!hasReserve())
        return false;
    m_failures.append(host() + QStringLiteral(": ") + reason);
    ++m_current;
    return true;
}

QString VariantCopies::reasons(const QString& reason) const
{
    if (m_failures.isEmpty())
        return reason;
    return (m_failures + QStringList{host() + QStringLiteral(": ") + reason}).join(QStringLiteral("; "));
}

QString VariantCopies::hostOf(const QUrl& url)
{
    return url.port() >= 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}
