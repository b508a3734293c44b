#include "window/app_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Paints the icon at whatever size is asked for, when it is asked for: nothing is
// drawn at start-up for sizes no one shows.
class AppIconEngine final : public QIconEngine {
public:
    explicit AppIconEngine(int frame) : m_frame(frame) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        const qreal s = qMin(rect.width(), rect.height());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x1f, 0x6f, 0xd1));
        painter->drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.2, s * 0.2);
        // A downward arrow; while downloading its head moves down frame by frame.
        const qreal shift = m_frame > 0 ? (m_frame - 1) * s * 0.06 : 0;
        painter->setBrush(Qt::white);
        painter->drawRect(QRectF(s * 0.42, s * 0.16 + shift, s * 0.16, s * 0.34));
        QPainterPath head;
        head.moveTo(s * 0.22, s * 0.46 + shift);
        head.lineTo(s * 0.78, s * 0.46 + shift);
        head.lineTo(s * 0.5, s * 0.74 + shift);
        head.closeSubpath();
        painter->drawPath(head);
        painter->drawRect(QRectF(s * 0.2, s * 0.8, s * 0.6, s * 0.08));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new AppIconEngine(m_frame); }

private:
    int m_frame;
};

}  // namespace

QIcon appIcon(int frame)
{
    return QIcon(new AppIconEngine(frame));
}
