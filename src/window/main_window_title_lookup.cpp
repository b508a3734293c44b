// The title lookup behind the "get name" label and the auto-download timer that
// waits for its name.
#include "window/main_window.h"

#include "core/app_error.h"
#include "core/run_state.h"
#include "download/parsed_link.h"
#include "download/rutube_api.h"
#include "naming/file_names.h"
#include "naming/proxy_string.h"
#include "naming/title_lookup.h"
#include "settings/app_settings.h"
#include "core/desktop_clock.h"
#include "window/keyboard_link.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>

namespace {

// A label reports no clicks of its own. Read off its mouse events in the order
// the handlers expect: press, click (a left release over the label), release;
// the second press of a double click is a double click, and its release is no
// further click. Space and Enter on the focused label click it as well.
class LabelMouse final : public QObject {
public:
    struct Handlers {
        std::function<void()> down, click, up, doubleClick;
    };
    LabelMouse(QLabel* label, Handlers handlers) : QObject(label), m_label(label), m_handlers(std::move(handlers)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_afterDoubleClick = false;
            m_handlers.down();
            break;
        case QEvent::MouseButtonDblClick:
            m_afterDoubleClick = true;
            m_handlers.down();
            m_handlers.doubleClick();
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && !m_afterDoubleClick &&
                m_label->rect().contains(mouse->position().toPoint()))
                m_handlers.click();
            m_afterDoubleClick = false;
            m_handlers.up();
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isLinkPressKey(key)) {
                if (!key->isAutoRepeat())
                    m_handlers.click();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
    Handlers m_handlers;
    bool m_afterDoubleClick = false;
};

void setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setLabelUnderline(QLabel* label, bool underline)
{
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

}  // namespace

void Tfrm_main::Connect_title_lookup_handlers()
{
    m_autoname = std::make_shared<AutoNameWait>();
    m_autonameTicker = m_clock->ticker(tmr_autoname, [this] { tmr_autonameTimer(); });
    lbl_get_name->installEventFilter(
        new LabelMouse(lbl_get_name, {[this] { lbl_get_nameMouseDown(); }, [this] { lbl_get_nameClick(lbl_get_name); },
                                      [this] { lbl_get_nameMouseUp(); }, [this] { lbl_get_nameDblClick(); }}));
    connect(edt_ads, &QLineEdit::textChanged, this, &Tfrm_main::edt_adsChange);
}

void Tfrm_main::edt_adsChange()
{
    if (const std::optional<QString> kept = m_proposedName.linkChanged(edt_ads->text(), edt_savename->currentText())) {
        Debug(QStringLiteral("The looked-up name belongs to another link, dropped: ") + edt_savename->currentText());
        edt_savename->setEditText(*kept);
    }
}

void Tfrm_main::lbl_get_nameClick(QObject* Sender)
{
    if (RunState.name_lookup_running)
        return;
    std::optional<TThreadGetName::Request> request = Title_lookup_request(edt_ads->text());
    if (!request)
        return;
    // A click always fills the field; the clipboard monitor's lookup feeds the
    // auto-download when that is on.
    request->deliver_to_pending = AppSettings.auto_start_downloading && Sender == this;

    auto* lookup = new TThreadGetName(std::move(*request), this);
    connect(lookup, &TThreadGetName::delivered, this,
            [this, lookup](const QByteArray& page_text) { Lookup_delivered(lookup, page_text); });
    // Queued after the delivery: the result is in before the flag goes down.
    connect(lookup, &QThread::finished, this, [this, lookup] {
        if (m_lookup == lookup)
            m_lookup = nullptr;
        lookup->deleteLater();
        Lookup_done();
    });
    m_lookup = lookup;
    RunState.name_lookup_running = true;
    lookup->start();

    if (Sender != this) {
        setLabelUnderline(lbl_get_name, false);
        lbl_get_name->setText(Text(Msg::GetNameQuery));
    }
}

std::optional<TThreadGetName::Request> Tfrm_main::Title_lookup_request(const QString& link)
{
    // Today's video links name their title in the service's JSON API.
    const ParsedLink parsed = parseLink(*LinkPatternTable, link);
    const QString video = parsed.video ? parsed.video->id : QString();
    const QString id = video.isEmpty() ? parsed.trackId : video;
    if (id.isEmpty())
        return std::nullopt;
    Debug(QStringLiteral("Get_name() hash: ") + id);

    TThreadGetName::Request request;
    request.link = link;
    request.proxy = Proxy_string(AppSettings);
    request.videoInfo = !video.isEmpty();
    request.url = request.videoInfo ? rutubeVideoInfoUrl(AppSettings.api_prefix, {id, parsed.video->query})
                                    : trackInfoUrl(AppSettings.track_info_prefix, id);
    // The stream options name the video's own id first: a numeric embed id
    // has no video information of its own (without that id nothing is
    // found), and a link's 32-character id may stand for another video (an
    // answer that names none leaves the link's).
    if (request.videoInfo) {
        const QString prefix = AppSettings.api_prefix;
        const QString fallback = parsed.video->numeric() ? QString() : request.url;
        request.leadUrl = rutubeOptionsUrl(prefix, *parsed.video);
        const RutubeVideoLink videoLink = *parsed.video;
        request.urlAfterLead = [prefix, fallback, videoLink](const QByteArray& options) {
            const std::optional<RutubeOptions> answer = parseRutubeOptions(options);
            return answer && !answer->effectiveId.isEmpty()
                       ? rutubeVideoInfoUrl(prefix, effectiveVideoLink(videoLink, answer->effectiveId))
                       : fallback;
        };
    }
    request.userAgent = AppSettings.user_agent;
    request.referer = AppSettings.serviceReferer();
    request.timeoutSeconds = titleLookupTimeout(AppSettings.get_name_timeout);
    return request;
}

void Tfrm_main::Lookup_delivered(TThreadGetName* lookup, const QByteArray& page_text)
{
    const TThreadGetName::Request& request = lookup->request();
    if (page_text.isEmpty()) {
        Get_name_result(QString(), false, request.link);
        return;
    }
    if (AppSettings.debug_mode) {
        Debug(QStringLiteral("Get_name() source code was successfully loaded, size: ") +
              QString::number(page_text.size()) + QStringLiteral("b"));
        const QString rule = Repeat_string(QStringLiteral("-"), 40);
        Log(rule + QStringLiteral("\r\n") + QString::fromUtf8(page_text) + rule);
    }
    QString title;
    try {
        title = request.videoInfo ? videoInfoTitle(page_text) : pageTitle(page_text);
    } catch (const AppError& error) {
        app_events1Exception(error.message());
    } catch (const std::exception& error) {
        app_events1Exception(QString::fromUtf8(error.what()));
    }
    Get_name_result(title, request.deliver_to_pending, request.link);
}

void Tfrm_main::Get_name_result(const QString& title, bool deliver_to_pending, const QString& link)
{
    lbl_get_name->setText(Text(Msg::GetNameCaption));
    setLabelUnderline(lbl_get_name, true);
    // Titles stay UTF-8: file names on Linux are.
    const QString path = title.isEmpty() ? QString() : titleSavePath(title, edt_savename->currentText());
    if (path.isEmpty()) {
        Log(Msg::FileNameError);
        return;
    }
    if (!deliver_to_pending) {
        // The link field may have moved on while the lookup ran: the title is
        // of a link no longer there.
        if (link != edt_ads->text()) {
            Debug(QStringLiteral("Get_name() the name came for another link, dropped: ") + path);
            return;
        }
        edt_savename->setEditText(path);
        m_proposedName.propose(link, edt_savename->currentText());
        return;
    }
    if (!m_autoname->Put_pending_name(link, path, edt_ads->text()))
        Debug(QStringLiteral("Get_name() the name came after its waiting period or for another link, dropped: ") +
              path);
}

void Tfrm_main::Lookup_done()
{
    RunState.name_lookup_running = false;
}

void Tfrm_main::Stop_title_lookup()
{
    if (!m_lookup)
        return;
    m_lookup->cancel();
    m_lookup->wait();
}

void Tfrm_main::lbl_get_nameMouseDown()
{
    if (!edt_ads->text().isEmpty())
        setLabelColour(lbl_get_name, Qt::darkGreen);
}

void Tfrm_main::lbl_get_nameMouseUp()
{
    setLabelColour(lbl_get_name, Qt::black);
}

void Tfrm_main::lbl_get_nameDblClick()
{
    // Nothing of its own: its first click has started a lookup.
}

bool Tfrm_main::Autoname_armed() const
{
    return m_autonameTicker->isActive();
}

void Tfrm_main::Arm_autoname()
{
    m_autoname->arm();
    m_autonameTicker->start();
}

void Tfrm_main::Stop_autoname()
{
    m_autonameTicker->stop();
    m_autoname->disarm();
}

void Tfrm_main::tmr_autonameTimer()
{
    const QString link = edt_ads->text();
    const AutoNameWait::TickResult result =
        m_autoname->tick(AppSettings.get_name_timeout, RunState.name_lookup_running, link);
    if (result.step == AutoNameWait::Step::Wait)
        return;
    m_autonameTicker->stop();
    if (result.step == AutoNameWait::Step::GiveUp)
        return;
    const QString saveName = result.saveName.value_or(edt_savename->currentText());
    if (Request_download_hook)
        Request_download_hook(link, saveName);
}
