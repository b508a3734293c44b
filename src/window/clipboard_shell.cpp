#include "window/clipboard_shell.h"

#include "core/shell_caller.h"
#include "core/shell_extension.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <string_view>

static_assert(std::string_view(KOVINTA_BUS_INTERFACE) == "io.github.kovinta.Kovinta.Clipboard",
              "the class info above names the interface for moc, which cannot read the generated header");

namespace {

// The shell answers at once or is stuck: start-up waits no longer than this.
constexpr int kVersionCallTimeoutMs = 2000;

}  // namespace

ShellClipboard::ShellClipboard(QDBusConnection bus) : m_bus(std::move(bus)) {}

ShellClipboard::~ShellClipboard()
{
    release();
}

bool ShellClipboard::shellOnBus(QDBusConnection bus)
{
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral(KOVINTA_SHELL_BUS_NAME)).value();
}

std::optional<uint> ShellClipboard::extensionVersion(QDBusConnection bus)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral(KOVINTA_SHELL_BUS_NAME), QStringLiteral(KOVINTA_EXTENSION_PATH),
                                       QStringLiteral(KOVINTA_EXTENSION_INTERFACE), QStringLiteral("Version"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kVersionCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1 ||
        reply.arguments().first().metaType() != QMetaType::fromType<uint>())
        return std::nullopt;
    return reply.arguments().first().toUInt();
}

QString ShellClipboard::shellVersion(QDBusConnection bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral(KOVINTA_SHELL_BUS_NAME), QStringLiteral(KOVINTA_SHELL_OBJECT_PATH),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral(KOVINTA_SHELL_BUS_NAME) << QStringLiteral("ShellVersion");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kVersionCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    const QVariant value = qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
    return value.metaType() == QMetaType::fromType<QString>() ? value.toString() : QString();
}

bool ShellClipboard::claim()
{
    if (!m_bus.isConnected())
        return false;
    // The object first: a call that arrives as soon as the name shows finds it.
    if (!m_bus.registerObject(QStringLiteral(KOVINTA_BUS_PATH), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!m_bus.registerService(QStringLiteral(KOVINTA_BUS_NAME))) {
        m_bus.unregisterObject(QStringLiteral(KOVINTA_BUS_PATH));
        return false;
    }
    m_claimed = true;
    return true;
}

bool ShellClipboard::start(std::function<void()> onChange)
{
    if (!m_claimed && !claim())
        return false;
    m_onChange = std::move(onChange);
    return true;
}

void ShellClipboard::stop()
{
    m_onChange = nullptr;
    release();
}

void ShellClipboard::release()
{
    if (!m_claimed)
        return;
    m_bus.unregisterService(QStringLiteral(KOVINTA_BUS_NAME));
    m_bus.unregisterObject(QStringLiteral(KOVINTA_BUS_PATH));
    m_claimed = false;
}

void ShellClipboard::ClipboardChanged(const QString& text)
{
    if (!calledFromDBus())
        return;
    // Asked of the bus at each call: the shell may have been restarted since.
    const QString shellOwner = m_bus.interface()->serviceOwner(QStringLiteral(KOVINTA_SHELL_BUS_NAME)).value();
    if (!callerIsShell(message().service(), shellOwner)) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only GNOME Shell reports copies to Kovinta"));
        return;
    }
    m_text = text;
    if (m_onChange)
        m_onChange();
}
