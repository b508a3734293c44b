#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QWidget;

// The control events the window's handlers are written against, on Qt widgets:
// - click: a check box's state changed, by the user or set by the program;
//   setting the state it already has runs nothing;
// - change: an edit's text or a spin field's value changed, typed or set by the
//   program. A spin field keeps a value set by the program within its bounds, and
//   typed text outside them becomes the nearer bound when the focus leaves;
// - select: the user chose an entry of a drop-down list; the program setting the
//   entry runs nothing;
// - leave: the keyboard focus went from the control to another control of the
//   window; not on Return, nor when the whole window loses the focus or a popup
//   menu takes it for a moment. The handler runs once the control has finished
//   its own focus-out: a spin field puts typed text within its bounds there;
// - show: a page became visible (not a restore from minimised).
//
// Every handler ends with this object. The window keeps it as a member, so it goes
// before the controls do: a control destroyed while it has the focus reports a
// focus-out that must not reach a half-destroyed window.
class ControlEvents final : public QObject {
public:
    using Handler = std::function<void()>;

    ControlEvents() = default;

    void onClick(QAbstractButton* box, Handler handler);
    void onChange(QLineEdit* edit, Handler handler);
    void onChange(QSpinBox* spin, Handler handler);
    void onSelect(QComboBox* list, Handler handler);
    void onLeave(QWidget* control, Handler handler);
    void onShow(QWidget* page, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watch {
        QObject* object;
        QEvent::Type type;
        Handler handler;
    };
    void watch(QWidget* widget, QEvent::Type type, Handler handler);

    std::vector<Watch> m_watches;
};
