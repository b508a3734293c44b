#pragma once

#include <QStyledItemDelegate>

// Draws the Progress cell of the entry under way as a progress bar (its
// percent from QueueTableModel::PercentRole); every other cell as usual.
class QueueProgressDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
