#include "window/clipboard_system.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool SystemClipboard::start(std::function<void()> onChange)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    stop();
    // dataChanged is the CLIPBOARD selection only; the mouse selection changes
    // with every drag over any text and must not count as a copy.
    m_connection = connect(clipboard, &QClipboard::dataChanged, this, std::move(onChange));
    return static_cast<bool>(m_connection);
}

void SystemClipboard::stop()
{
    if (m_connection)
        disconnect(m_connection);
    m_connection = {};
}

std::optional<QString> SystemClipboard::text()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}
