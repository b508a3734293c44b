#include "window/keyboard_link.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr char kKeyboardLinkProperty[] = "kovintaKeyboardLink";

// A label's own accessibility is static text with no action: a screen reader
// would announce "get name" as a caption nobody can press.
class KeyboardLinkAccessible final : public QAccessibleWidget {
public:
    explicit KeyboardLinkAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (!widget()->isEnabled())
            return;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface* keyboardLinkFactory(const QString&, QObject* object)
{
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kKeyboardLinkProperty).toBool())
        return new KeyboardLinkAccessible(label);
    return nullptr;
}

class KeyboardLinkKeys final : public QObject {
public:
    explicit KeyboardLinkKeys(QLabel* label) : QObject(label), m_label(label) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Enter is also the Download button's shortcut: while the link has
            // the focus, it presses the link.
            if (isLinkPressKey(static_cast<QKeyEvent*>(event)))
                event->accept();
            break;
        case QEvent::FocusIn: {
            QPalette palette = m_label->palette();
            QColor tint = palette.color(QPalette::Highlight);
            tint.setAlpha(60);
            palette.setColor(QPalette::Window, tint);
            m_label->setPalette(palette);
            m_label->setAutoFillBackground(true);
            break;
        }
        case QEvent::FocusOut:
            m_label->setAutoFillBackground(false);
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel* m_label;
};

}  // namespace

bool isLinkPressKey(const QKeyEvent* key)
{
    const int code = key->key();
    // The keypad's Enter comes with the keypad modifier.
    return (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter);
}

void makeKeyboardLink(QLabel* label)
{
    [[maybe_unused]] static const bool factoryInstalled = [] {
        QAccessible::installFactory(&keyboardLinkFactory);
        return true;
    }();
    label->setProperty(kKeyboardLinkProperty, true);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(new KeyboardLinkKeys(label));
    // An interface made before the property was set would be kept for good.
    QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(label);
    if (cached && cached->role() != QAccessible::Link) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
        QAccessible::queryAccessibleInterface(label);
    }
}
