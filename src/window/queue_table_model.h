#pragma once

#include "download/download_queue.h"
#include "download/queue_rows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

// The queue as the Queue page's table shows it: one row an entry, the columns
// of QueueColumn. It keeps its own copy of the entries and is told of every
// change with show(); it works out what changed, so that the view keeps its
// selection and scroll position, and a long queue is never laid out again for
// one entry's change. The progress of an entry under way touches its row only.
class QueueTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The gauge of the entry under way, 0 to 100, on its Progress cell.
    static constexpr int PercentRole = Qt::UserRole + 1;
    static constexpr int IdRole = Qt::UserRole;

    explicit QueueTableModel(QObject* parent = nullptr);

    void setRussian(bool russian);
    // The queue as it is now.
    void show(const QList<QueueEntry>& entries);
    // The tool's report for the entry `id` (one under way; several may run at
    // once, each with its own row), at `msecs` on a steady clock.
    void showProgress(quint64 id, const ProgressUpdate& update, qint64 msecs);

    quint64 idAt(int row) const;
    int rowOf(quint64 id) const;  // -1 when not shown

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows are dragged inside the table to reorder the queue: a drop says
    // which entries go where (entriesDropped) and changes no row itself; the
    // queue's new order comes back through show().
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

Q_SIGNALS:
    // The entries `ids`, top to bottom, dropped before the entry at `row`
    // (the row count: below the last).
    void entriesDropped(const QList<quint64>& ids, int row);

private:
    bool showRemovals(const QList<QueueEntry>& entries);
    bool showReordering(const QList<QueueEntry>& entries);
    void showChangedRows(const QList<QueueEntry>& entries);
    void rowsChanged(int first, int last);

    QList<QueueEntry> m_rows;
    bool m_russian = false;
    QHash<quint64, QueueRunProgress> m_runs;  // the progress of the entries under way, by id
};
