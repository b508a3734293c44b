/*
 * Keeps a copy of the queue entries and turns each full list passed to show() into the smallest
 * change the view can follow. In order of preference, that change is: changed rows in place,
 * appended rows, removed runs, or a reorder that carries persistent indices along. A full reset
 * happens only when none of these fit. Per-run progress lives in m_runs by entry id; it is dropped
 * once an entry stops downloading, and each report repaints only its own row's progress cells.
 * Dragging packs the rows' ids as text lines, and a drop is reported through entriesDropped,
 * leaving the rows themselves to the next show().
 */
#include "window/queue_table_model.h"

#include <QHash>
#include <QMimeData>

#include <algorithm>

namespace {

// The dragged rows' entries, as ids: they mean something to this table only.
const QString kEntriesMimeType = QStringLiteral("application/x-kovinta-queue-entries");

// True when the first `count` entries of both lists carry the same ids in the same order; callers
// pass a count both lists reach, and a count of 0 is always true.
bool sameIds(const QList<QueueEntry>& a, const QList<QueueEntry>& b, qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i) {
        if (a.at(i).id != b.at(i).id)
            return false;
    }
    return true;
}

}  // namespace

QueueTableModel::QueueTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueueTableModel::setRussian(bool russian)
{
    // The same language again emits nothing.
    if (russian == m_russian)
        return;
    m_russian = russian;
    // Header titles and cell texts all depend on the language, so every column title and, when
    // rows exist, every row is marked changed.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, kQueueColumnCount - 1);
    if (!m_rows.isEmpty())
        rowsChanged(0, int(m_rows.size()) - 1);
}

void QueueTableModel::show(const QList<QueueEntry>& entries)
{
    // The progress shown belongs to one run: another run of the same entry
    // (Retry) starts from nothing.
    for (auto run = m_runs.begin(); run != m_runs.end();) {
        const quint64 id = run.key();
        const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                     [id](const QueueEntry& entry) { return entry.id == id; });
        // Erased when the entry is gone from the new list or is in any state other than
        // Downloading.
        if (it == entries.cend() || it->state != QueueState::Downloading)
            run = m_runs.erase(run);
        else
            ++run;
    }
    const qsizetype before = m_rows.size();
    // The old rows are a prefix, by id, of the new list. Example: old ids 4,7 and new ids 4,7,9
    // update rows 0 and 1 in place, then insert row 2.
    if (entries.size() >= before && sameIds(m_rows, entries, before)) {
        // The same rows, some changed; perhaps new ones at the end.
        showChangedRows(entries.first(before));
        if (entries.size() > before) {
            // The new list is stored between begin and end, so rowCount already matches the
            // inserted rows when endInsertRows notifies the view.
            beginInsertRows({}, int(before), int(entries.size()) - 1);
            m_rows = entries;
            endInsertRows();
        }
        // Leaves m_rows equal to `entries` on this path whether or not rows were appended.
        m_rows = entries;
        return;
    }
    // Removal is tried before reordering. A list that fits neither, e.g. one entry replaced by
    // another, resets the model, and the view loses its selection.
    if (showRemovals(entries) || showReordering(entries))
        return;
    beginResetModel();
    m_rows = entries;
    endResetModel();
}

bool QueueTableModel::showRemovals(const QList<QueueEntry>& entries)
{
    // Rows gone, the others in their order: removed in runs from the end, so
    // that what is selected of the others stays selected.
    if (entries.size() >= m_rows.size())
        return false;
    // Greedy in-order match: each new entry claims the first old row with its id after the last
    // claimed row.
    QList<bool> kept(m_rows.size(), false);
    qsizetype next = 0;
    for (qsizetype row = 0; row < m_rows.size() && next < entries.size(); ++row) {
        if (m_rows.at(row).id == entries.at(next).id) {
            kept[row] = true;
            ++next;
        }
    }
    // Some new entry found no old row in order, so this is not a pure removal. Example: old ids
    // 1,2,3 and new ids 3,1 stop with next at 1.
    if (next != entries.size())
        return false;
    // Walking from the bottom keeps the row numbers above each removed run valid. Example: old ids
    // 1,2,3,4,5 and new ids 1,4 keep rows 0 and 3, so row 4 is removed first, then rows 1 to 2.
    for (qsizetype last = m_rows.size() - 1; last >= 0;) {
        if (kept.at(last)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !kept.at(first - 1))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Surviving rows now line up with `entries` one to one; any whose content also changed are
    // compared and repainted.
    showChangedRows(entries);
    m_rows = entries;
    return true;
}

bool QueueTableModel::showReordering(const QList<QueueEntry>& entries)
{
    // The same entries in another order (Up, Down): the view's selection and
    // current row go with their entries.
    if (entries.size() != m_rows.size())
        return false;
    // Maps each id to its new row; if an id occurs twice, its later row wins.
    QHash<quint64, int> newRow;
    newRow.reserve(entries.size());
    for (qsizetype row = 0; row < entries.size(); ++row)
        newRow.insert(entries.at(row).id, int(row));
    // Every old id must appear in the new list. With equal sizes and distinct ids, this means both
    // lists hold the same entries.
    for (const QueueEntry& entry : std::as_const(m_rows)) {
        if (!newRow.contains(entry.id))
            return false;
    }
    Q_EMIT layoutAboutToBeChanged();
    // Each persistent index the view holds, such as a selected cell or the current one, moves to
    // its entry's new row in the same column.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to << index.sibling(newRow.value(m_rows.at(index.row()).id), index.column());
    // The rows are swapped between layoutAboutToBeChanged and layoutChanged, while old row numbers
    // are still read for the mapping above.
    m_rows = entries;
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
    return true;
}

void QueueTableModel::showChangedRows(const QList<QueueEntry>& entries)
{
    // `entries` are the rows now shown, perhaps changed: only the span that
    // changed is redrawn.
    int first = -1;
    int last = -1;
    for (qsizetype row = 0; row < entries.size(); ++row) {
        if (!(m_rows.at(row) == entries.at(row))) {
            if (first < 0)
                first = int(row);
            last = int(row);
        }
    }
    if (first < 0)
        return;
    // Rows inside the span that did not differ are copied too, which changes nothing in them.
    for (int row = first; row <= last; ++row)
        m_rows[row] = entries.at(row);
    rowsChanged(first, last);
}

void QueueTableModel::rowsChanged(int first, int last)
{
    // Covers every column of rows first to last; callers pass first ≤ last within range.
    Q_EMIT dataChanged(index(first, 0), index(last, kQueueColumnCount - 1));
}

void QueueTableModel::showProgress(quint64 id, const ProgressUpdate& update, qint64 msecs)
{
    // Creates the run's progress on its first report, even for an id with no row; show() erases
    // that progress unless the entry is listed as Downloading.
    m_runs[id].update(update, msecs);
    const int row = rowOf(id);
    // Repaints only the cells from Progress to TimeLeft, in QueueColumn order, of that one row.
    if (row >= 0)
        Q_EMIT dataChanged(index(row, int(QueueColumn::Progress)), index(row, int(QueueColumn::TimeLeft)));
}

quint64 QueueTableModel::idAt(int row) const
{
    // A row out of range gives 0.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : 0;
}

int QueueTableModel::rowOf(quint64 id) const
{
    // Linear search; the first row with the id wins.
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).id == id)
            return int(row);
    }
    return -1;
}

int QueueTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueueTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kQueueColumnCount;
}

QVariant QueueTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QueueEntry& entry = m_rows.at(index.row());
    const auto column = static_cast<QueueColumn>(index.column());
    const auto run = m_runs.constFind(entry.id);
    // Null when the entry has no run progress, so the cell texts can tell a run with no report
    // apart from one with a report.
    const QueueRunProgress* running = run != m_runs.cend() ? &*run : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        return queueCellText(entry, column, running, m_russian);
    case Qt::ToolTipRole:
        // The name's link, and a state cut short by its column.
        if (column == QueueColumn::Name || column == QueueColumn::Link)
            return entry.link;
        if (column == QueueColumn::State)
            return queueStateText(entry, m_russian);
        return {};
    case IdRole:
        return QVariant::fromValue(entry.id);
    case PercentRole:
        // A percent only on the Progress cell of a Downloading entry with a run. A run whose
        // percent is not known yet gives 0, so the bar shows from the first report.
        if (column == QueueColumn::Progress && running && entry.state == QueueState::Downloading)
            return running->percent() ? QVariant(*running->percent()) : QVariant(0);
        return {};
    default:
        return {};
    }
}

QVariant QueueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are given; the vertical header gets no text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kQueueColumnCount)
        return {};
    return queueColumnTitle(static_cast<QueueColumn>(section), m_russian);
}

Qt::ItemFlags QueueTableModel::flags(const QModelIndex& index) const
{
    // Dropped between rows only, never onto one: a drop moves entries, it
    // replaces none.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Cells can be dragged, but without ItemIsDropEnabled on cells, drops land between rows.
    return QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

Qt::DropActions QueueTableModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions QueueTableModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList QueueTableModel::mimeTypes() const
{
    return {kEntriesMimeType};
}

QMimeData* QueueTableModel::mimeData(const QModelIndexList& indexes) const
{
    // A selection spanning several columns yields several indices per row; sorting and removing
    // duplicates leave each row once, top to bottom. Example: rows 3,1,3 give the ids of rows 1
    // and 3, each followed by a newline.
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.row() < m_rows.size())
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray ids;
    for (const int row : std::as_const(rows))
        ids += QByteArray::number(m_rows.at(row).id) + '\n';
    auto* data = new QMimeData;
    data->setData(kEntriesMimeType, ids);
    return data;
}

bool QueueTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                      const QModelIndex&) const
{
    return data && action == Qt::MoveAction && data->hasFormat(kEntriesMimeType);
}

bool QueueTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QList<quint64> ids;
    // Lines that do not parse, including the empty one after the final newline, are skipped.
    for (const QByteArray& line : data->data(kEntriesMimeType).split('\n')) {
        bool ok = false;
        const quint64 id = line.toULongLong(&ok);
        if (ok)
            ids << id;
    }
    // On a row (the view asks so only where rows take drops): before it.
    const int before = row >= 0 ? row : parent.isValid() ? parent.row() : int(m_rows.size());
    if (!ids.isEmpty())
        Q_EMIT entriesDropped(ids, before);
    // The rows are not moved here, so the view must not remove the dragged ones.
    return false;
}
