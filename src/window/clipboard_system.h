#pragma once

#include "core/clipboard_watch.h"

#include <QObject>

// The desktop's CLIPBOARD selection through Qt. On X11 a change arrives as an
// XFixes selection event, so watching costs nothing while nobody copies.
class SystemClipboard final : public QObject, public ClipboardWatch {
public:
    SystemClipboard() = default;

    bool start(std::function<void()> onChange) override;
    void stop() override;
    std::optional<QString> text() override;

private:
    QMetaObject::Connection m_connection;
};
