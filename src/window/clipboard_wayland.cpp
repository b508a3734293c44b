#include "window/clipboard_wayland.h"

#include "core/clipboard_offer.h"

#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A notifier may be dropped from inside its own activated signal: it goes once
// control is back in the event loop.
void retire(std::unique_ptr<QSocketNotifier>& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

struct WaylandClipboardEvents {
    static WaylandClipboard* self(void* data) { return static_cast<WaylandClipboard*>(data); }

    static void global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
    {
        self(data)->globalAnnounced(name, interface, version);
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener registry = {global, globalRemove};

    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        self(data)->offerAnnounced(offer);
    }
    static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        self(data)->selectionChanged(offer);
    }
    static void finished(void* data, zwlr_data_control_device_v1*) { self(data)->deviceFinished(); }
    static void primarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        self(data)->primarySelectionChanged(offer);
    }
    static constexpr zwlr_data_control_device_v1_listener device = {dataOffer, selection, finished, primarySelection};

    static void offerType(void* data, zwlr_data_control_offer_v1* offer, const char* type)
    {
        self(data)->offerType(offer, type);
    }
    static constexpr zwlr_data_control_offer_v1_listener offer = {offerType};
};

WaylandClipboard::WaylandClipboard(const QByteArray& displayName)
{
    m_display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!m_display)
        return;
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &WaylandClipboardEvents::registry, this);
    if (wl_display_roundtrip(m_display) < 0) {
        disconnectDisplay();
        return;
    }
    m_availability = m_manager && m_seat ? Availability::Ready : Availability::NoDataControl;
}

WaylandClipboard::~WaylandClipboard()
{
    // Not inside a signal of theirs: the notifiers go now.
    m_pipeNotifier.reset();
    m_displayNotifier.reset();
    stop();
    disconnectDisplay();
}

void WaylandClipboard::globalAnnounced(uint32_t name, const char* interface, uint32_t version)
{
    // The first seat is the desktop's: a second seat (a rare multi-user setup)
    // has a clipboard of its own that the window never pastes from.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !m_seat) {
        m_seat = static_cast<wl_seat*>(wl_registry_bind(m_registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 && !m_manager) {
        // Version 2 only adds the primary selection, which is dropped unread.
        m_manager = static_cast<zwlr_data_control_manager_v1*>(wl_registry_bind(
            m_registry, name, &zwlr_data_control_manager_v1_interface, std::min<uint32_t>(version, 2)));
    }
}

bool WaylandClipboard::start(std::function<void()> onChange)
{
    if (m_availability != Availability::Ready)
        return false;
    stop();
    m_onChange = std::move(onChange);
    // The compositor answers the new device with the selection of the moment. A
    // link copied before the start is not a copy seen (Qt's X11 clipboard does
    // not report it either): that first selection is taken unread.
    m_firstSelection = true;
    m_device = zwlr_data_control_manager_v1_get_data_device(m_manager, m_seat);
    zwlr_data_control_device_v1_add_listener(m_device, &WaylandClipboardEvents::device, this);
    m_displayNotifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_displayNotifier.get(), &QSocketNotifier::activated, this, &WaylandClipboard::readDisplay);
    flush();
    return true;
}

void WaylandClipboard::stop()
{
    endRead();
    retire(m_displayNotifier);
    m_onChange = {};
    for (Offer& offer : m_offers)
        zwlr_data_control_offer_v1_destroy(offer.object);
    m_offers.clear();
    m_selection = nullptr;
    if (m_device) {
        zwlr_data_control_device_v1_destroy(m_device);
        m_device = nullptr;
        flush();
    }
    m_text.reset();
}

std::optional<QString> WaylandClipboard::text()
{
    return m_text;
}

void WaylandClipboard::readDisplay()
{
    // The usual single-threaded loop: whatever is queued first, then what the
    // socket holds. The notifier says the socket is readable, so reading does not
    // block.
    while (wl_display_prepare_read(m_display) != 0)
        wl_display_dispatch_pending(m_display);
    if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
        // The compositor went away (the session ends): nothing more to watch.
        stop();
        disconnectDisplay();
        m_availability = Availability::NoConnection;
        return;
    }
    flush();
}

void WaylandClipboard::flush()
{
    if (m_display)
        wl_display_flush(m_display);
}

void WaylandClipboard::offerAnnounced(zwlr_data_control_offer_v1* offer)
{
    m_offers.push_back(Offer{offer, {}});
    zwlr_data_control_offer_v1_add_listener(offer, &WaylandClipboardEvents::offer, this);
}

void WaylandClipboard::offerType(zwlr_data_control_offer_v1* offer, const char* type)
{
    if (Offer* known = offerOf(offer))
        known->types.emplace_back(type);
}

WaylandClipboard::Offer* WaylandClipboard::offerOf(zwlr_data_control_offer_v1* offer)
{
    const auto found =
        std::find_if(m_offers.begin(), m_offers.end(), [offer](const Offer& o) { return o.object == offer; });
    return found == m_offers.end() ? nullptr : &*found;
}

void WaylandClipboard::dropOffer(zwlr_data_control_offer_v1* offer)
{
    const auto found =
        std::find_if(m_offers.begin(), m_offers.end(), [offer](const Offer& o) { return o.object == offer; });
    if (found == m_offers.end())
        return;
    zwlr_data_control_offer_v1_destroy(found->object);
    m_offers.erase(found);
}

void WaylandClipboard::selectionChanged(zwlr_data_control_offer_v1* offer)
{
    if (m_selection && m_selection != offer)
        dropOffer(m_selection);
    m_selection = offer;
    const bool first = std::exchange(m_firstSelection, false);
    if (!offer) {
        // The program that copied has quit: no copy, nothing reported. One
        // that serves a single paste quits as soon as it has written, maybe
        // before the report of what was read reached the monitor: the text
        // read (or still in the pipe) stays the copy's.
        return;
    }
    endRead();  // a newer copy: the older one's text no longer matters
    m_text.reset();
    if (first)
        return;  // there before the start: not a copy seen
    Offer* selection = offerOf(offer);
    const bool wanted = !m_fetchWanted || m_fetchWanted();
    if (!selection || !wanted) {
        finishSelection(std::nullopt);
        return;
    }
    beginRead(*selection);
}

void WaylandClipboard::primarySelectionChanged(zwlr_data_control_offer_v1* offer)
{
    // The mouse selection changes with every drag over text: never a copy.
    if (offer && offer != m_selection)
        dropOffer(offer);
}

void WaylandClipboard::deviceFinished()
{
    // The seat is gone; its device is of no more use.
    endRead();
    for (Offer& offer : m_offers)
        zwlr_data_control_offer_v1_destroy(offer.object);
    m_offers.clear();
    m_selection = nullptr;
    zwlr_data_control_device_v1_destroy(m_device);
    m_device = nullptr;
    m_text.reset();
}

void WaylandClipboard::beginRead(Offer& offer)
{
    const std::optional<QByteArray> type = clipboardTextType(offer.types);
    if (!type) {
        finishSelection(std::nullopt);  // a picture or files: no text on offer
        return;
    }
    // Both ends non-blocking: when the window itself copied (the log), the
    // writer is this very thread, inside Qt's event handling, and a blocking
    // write into a full pipe would wait for a read that can never come. A writer
    // told to wait gives up early, which costs nothing: no link is that long.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        finishSelection(std::nullopt);
        return;
    }
    zwlr_data_control_offer_v1_receive(offer.object, type->constData(), ends[1]);
    flush();  // the request carries a copy of the write end: ours is closed now
    ::close(ends[1]);
    m_pipe = ends[0];
    m_readType = *type;
    m_readBytes.clear();
    m_pipeNotifier = std::make_unique<QSocketNotifier>(m_pipe, QSocketNotifier::Read);
    connect(m_pipeNotifier.get(), &QSocketNotifier::activated, this, &WaylandClipboard::readPipe);
}

void WaylandClipboard::readPipe()
{
    char buffer[1024];
    for (;;) {
        const qsizetype room = kMaxClipboardReadBytes - m_readBytes.size();
        const ssize_t got = ::read(m_pipe, buffer, static_cast<size_t>(std::min<qsizetype>(room, sizeof buffer)));
        if (got > 0) {
            m_readBytes.append(buffer, got);
            if (m_readBytes.size() < kMaxClipboardReadBytes)
                continue;
            // Enough to know the text is too long for a link: the rest stays
            // unread, and the copying program sees its pipe closed.
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            return;  // more to come
        }
        // The end of the text, the cap, or a broken transfer (read as far as it went).
        const QString text = clipboardBytesText(m_readBytes, m_readType);
        endRead();
        finishSelection(text);
        return;
    }
}

void WaylandClipboard::endRead()
{
    retire(m_pipeNotifier);
    if (m_pipe >= 0)
        ::close(m_pipe);
    m_pipe = -1;
    m_readBytes.clear();
    m_readType.clear();
}

void WaylandClipboard::finishSelection(std::optional<QString> text)
{
    m_text = std::move(text);
    // Reported from the event loop, not from inside libwayland's dispatch: the
    // monitor may open a dialog whose loop reads the display again.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_onChange)
                m_onChange();
        },
        Qt::QueuedConnection);
}

void WaylandClipboard::disconnectDisplay()
{
    if (!m_display)
        return;
    if (m_manager)
        zwlr_data_control_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_registry)
        wl_registry_destroy(m_registry);
    m_manager = nullptr;
    m_seat = nullptr;
    m_registry = nullptr;
    wl_display_disconnect(m_display);
    m_display = nullptr;
}
