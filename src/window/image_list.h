#pragma once

#include <QIcon>
#include <QList>
#include <QObject>

// An ordered list of images, such as the tray's animation frames.
class ImageList final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void add(const QIcon& icon) { m_icons.append(icon); }
    qsizetype count() const { return m_icons.size(); }
    QIcon icon(qsizetype index) const { return m_icons.value(index); }

private:
    QList<QIcon> m_icons;
};
