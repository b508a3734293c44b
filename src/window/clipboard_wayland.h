#pragma once

#include "core/clipboard_watch.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;

// The CLIPBOARD selection of a Wayland desktop through the compositor's data
// control (sway, KDE Plasma, Hyprland, Wayfire, labwc offer it). Wayland hands
// the clipboard only to the focused window, and a program in the tray is almost
// never focused: data control reports every copy to a client that asks, focused
// or not. The connection is this object's own, beside the one Qt may have, so it
// works whatever platform the window runs on.
//
// Each new selection's text is read at once (up to kMaxClipboardReadBytes) over
// a pipe watched by the event loop, and the change is reported when the read is
// over; text() then serves what was read.
class WaylandClipboard final : public QObject, public ClipboardWatch {
public:
    enum class Availability {
        Ready,
        NoConnection,   // no Wayland display could be reached
        NoDataControl,  // the compositor does not offer data control (GNOME)
    };

    // Connects to the display that WAYLAND_DISPLAY names (`displayName` when set)
    // and looks for data control; needs no Qt application yet.
    explicit WaylandClipboard(const QByteArray& displayName = {});
    ~WaylandClipboard() override;

    Availability availability() const { return m_availability; }

    bool start(std::function<void()> onChange) override;
    void stop() override;
    std::optional<QString> text() override;
    void setFetchWanted(std::function<bool()> wanted) override { m_fetchWanted = std::move(wanted); }

private:
    friend struct WaylandClipboardEvents;  // libwayland's listeners

    // The compositor's events.
    void globalAnnounced(uint32_t name, const char* interface, uint32_t version);
    void offerAnnounced(zwlr_data_control_offer_v1* offer);
    void offerType(zwlr_data_control_offer_v1* offer, const char* type);
    void selectionChanged(zwlr_data_control_offer_v1* offer);
    void primarySelectionChanged(zwlr_data_control_offer_v1* offer);
    void deviceFinished();

    struct Offer {
        zwlr_data_control_offer_v1* object = nullptr;
        std::vector<QByteArray> types;
    };

    void readDisplay();
    void flush();
    void dropOffer(zwlr_data_control_offer_v1* offer);
    Offer* offerOf(zwlr_data_control_offer_v1* offer);
    void beginRead(Offer& offer);
    void readPipe();
    void endRead();
    void finishSelection(std::optional<QString> text);
    void disconnectDisplay();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_data_control_manager_v1* m_manager = nullptr;
    zwlr_data_control_device_v1* m_device = nullptr;
    Availability m_availability = Availability::NoConnection;

    std::vector<Offer> m_offers;  // announced, not yet dropped
    zwlr_data_control_offer_v1* m_selection = nullptr;

    std::unique_ptr<QSocketNotifier> m_displayNotifier;
    std::function<void()> m_onChange;
    std::function<bool()> m_fetchWanted;
    bool m_firstSelection = false;

    // The read of the current selection's text.
    int m_pipe = -1;
    QByteArray m_readType;
    QByteArray m_readBytes;
    std::unique_ptr<QSocketNotifier> m_pipeNotifier;

    std::optional<QString> m_text;
};
