#include "core/log_text.h"

#include <optional>

QStringList logLines(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return unified.split(QLatin1Char('\n'));
}

QString errorReason(const QString& line)
{
    // The tags the message catalogue puts before an error, in both languages.
    static const QLatin1String englishTags[] = {QLatin1String("[Error]"), QLatin1String("[Critical error]")};
    static const QString russianTags[] = {QStringLiteral("[Ошибка]"), QStringLiteral("[Критическая ошибка]")};
    const auto after = [&](const QString& tag) -> std::optional<QString> {
        if (!line.startsWith(tag))
            return std::nullopt;
        return line.mid(tag.size()).trimmed();
    };
    for (const QLatin1String tag : englishTags)
        if (auto reason = after(tag))
            return *reason;
    for (const QString& tag : russianTags)
        if (auto reason = after(tag))
            return *reason;
    return {};
}
