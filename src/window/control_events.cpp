#include "window/control_events.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

void ControlEvents::onClick(QAbstractButton* box, Handler handler)
{
    // toggled, not clicked: clicked is the user's only, toggled comes for every new state.
    connect(box, &QAbstractButton::toggled, this, [handler = std::move(handler)] { handler(); });
}

void ControlEvents::onChange(QLineEdit* edit, Handler handler)
{
    // textChanged, not textEdited: text the program sets counts as well.
    connect(edit, &QLineEdit::textChanged, this, [handler = std::move(handler)] { handler(); });
}

void ControlEvents::onChange(QSpinBox* spin, Handler handler)
{
    // The value, not the text: while typed text is out of bounds the field keeps its
    // last value. When the focus leaves, such text becomes the nearer bound (an
    // empty one the minimum), not the value it had before: that is a change too.
    spin->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    connect(spin, &QSpinBox::valueChanged, this, [handler = std::move(handler)] { handler(); });
}

void ControlEvents::onSelect(QComboBox* list, Handler handler)
{
    // activated comes for the user's choice only, by mouse or keyboard.
    connect(list, &QComboBox::activated, this, [handler = std::move(handler)] { handler(); });
}

void ControlEvents::onLeave(QWidget* control, Handler handler)
{
    watch(control, QEvent::FocusOut, std::move(handler));
}

void ControlEvents::onShow(QWidget* page, Handler handler)
{
    watch(page, QEvent::Show, std::move(handler));
}

void ControlEvents::watch(QWidget* widget, QEvent::Type type, Handler handler)
{
    m_watches.push_back({widget, type, std::move(handler)});
    widget->installEventFilter(this);
}

bool ControlEvents::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusOut && type != QEvent::Show)
        return false;
    const auto found = std::find_if(m_watches.begin(), m_watches.end(), [&](const Watch& w) {
        return w.object == watched && w.type == type;
    });
    if (found == m_watches.end())
        return false;

    if (type == QEvent::Show) {
        if (!event->spontaneous())  // a restore from minimised is no new showing
            found->handler();
        return false;
    }

    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // The focus comes back to the control after these: it has not left it.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    // The control first finishes its own focus-out (QObject::event is public), then
    // the handler sees what the control shows from then on.
    const Handler handler = found->handler;  // the control's focus-out may add watches
    watched->event(event);
    handler();
    return true;
}
