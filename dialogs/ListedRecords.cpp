/*
 * Keeps the records of one list of the track database window next to the list widget that shows
 * them, so that a row, an entry index and a row id can be turned into one another. fillList stores
 * the records and the file and builds one row per record, each carrying its index under
 * Qt::UserRole. The query methods turn the widget's selection, current row and highlighted row
 * into entries or row ids. choiceIn takes those choices as row ids before a list is read anew, and
 * chooseAgain finds them again in the list just filled. recordsAround, taken before a removal, and
 * firstRemainingRow, called after it, pick the row to highlight in place of the removed record.
 */
#include "dialogs/ListedRecords.h"

#include "dialogs/TracksListWidget.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QListWidgetItem>

#include <algorithm>
#include <unordered_map>
#include <utility>

template <class Record>
void ListedRecords<Record>::fillList(
    Records records, MapTrack::ListedFile file, std::optional<int64_t> selected)
{
    m_widget->clear();
    m_records = std::move(records);
    m_file = file;
    for (size_t entry = 0; entry < m_records.size(); ++entry) {
        // Each record's name becomes the row's text; the index stored beside it lets
        // selectedEntries map a selected item back to its record without searching.
        auto* item = new QListWidgetItem(QString::fromStdString(m_records[entry]->name));
        item->setData(Qt::UserRole, QVariant::fromValue(qulonglong(entry)));
        m_widget->addItem(item);
    }
    // Selected again, not made current: the current row stays unset.
    if (const int row = rowOfRecord(selected); row >= 0)
        m_widget->item(row)->setSelected(true);
}

template <class Record> void ListedRecords<Record>::clear()
{
    m_widget->clear();
    m_records.clear();
    m_file = MapTrack::ListedFile();
}

template <class Record>
void ListedRecords<Record>::replace(const std::shared_ptr<Record>& listed, std::shared_ptr<Record> record)
{
    // Records are matched by pointer, not by row id, so only the exact object handed out by this
    // list is replaced.
    const auto entry = std::find(m_records.begin(), m_records.end(), listed);
    // A null replacement is refused, so every listed record stays non-null and the name lookups
    // below need no check.
    if (entry == m_records.end() || !record)
        return;
    *entry = std::move(record);
    // The row index equals the entry index because rows were added in the records' order.
    if (QListWidgetItem* item = m_widget->item(int(entry - m_records.begin())))
        item->setText(QString::fromStdString((*entry)->name));
}

template <class Record> std::vector<size_t> ListedRecords<Record>::selectedEntries() const
{
    std::vector<size_t> selected;
    for (const QListWidgetItem* item : m_widget->selectedItems()) {
        bool ok = false;
        const qulonglong entry = item->data(Qt::UserRole).toULongLong(&ok);
        // Items whose data does not convert, or whose index lies past the records, are left out,
        // so every returned entry can index m_records.
        if (ok && entry < m_records.size())
            selected.push_back(size_t(entry));
    }
    return selected;
}

template <class Record> bool ListedRecords<Record>::highlightedEntry(size_t* entry) const
{
    // Rows are filled in the records' order, so a row is its entry's index.
    const int row = m_widget->highlightedRow();
    if (row < 0 || size_t(row) >= m_records.size())
        return false;
    *entry = size_t(row);
    return true;
}

template <class Record> std::shared_ptr<Record> ListedRecords<Record>::highlighted() const
{
    size_t entry = 0;
    return highlightedEntry(&entry) ? m_records[entry] : nullptr;
}

template <class Record> std::optional<int64_t> ListedRecords<Record>::highlightedRecord() const
{
    if (const auto record = highlighted())
        return record->dbRowId;
    return std::nullopt;
}

template <class Record> int ListedRecords<Record>::rowOfRecord(std::optional<int64_t> rowId) const
{
    // With no row id given the loop does not run and the result is -1; with duplicate row ids the
    // first row holding the id wins.
    for (size_t entry = 0; rowId && entry < m_records.size(); ++entry) {
        if (m_records[entry]->dbRowId == *rowId)
            return int(entry);
    }
    return -1;
}

template <class Record> std::vector<int64_t> ListedRecords<Record>::recordsAround() const
{
    std::vector<int64_t> around;
    size_t highlighted = 0;
    if (!highlightedEntry(&highlighted))
        return around;
    // highlightedEntry succeeded, so at least one record is listed and the size minus one cannot
    // wrap.
    around.reserve(m_records.size() - 1);
    for (size_t entry = highlighted + 1; entry < m_records.size(); ++entry)
        around.push_back(m_records[entry]->dbRowId);
    // Counts down from the highlighted entry, so the nearest earlier record comes first. Example:
    // ids 10, 20, 30, 40 with 20 highlighted give 30, 40, 10.
    for (size_t entry = highlighted; entry-- > 0;)
        around.push_back(m_records[entry]->dbRowId);
    return around;
}

template <class Record> int ListedRecords<Record>::firstRemainingRow(const std::vector<int64_t>& rowIds) const
{
    // Looked up by row id once: the ids around a removal are as many as the records.
    std::unordered_map<int64_t, int> rows;
    rows.reserve(m_records.size());
    for (size_t entry = 0; entry < m_records.size(); ++entry)
        rows.emplace(m_records[entry]->dbRowId, int(entry));
    for (int64_t rowId : rowIds) {
        if (const auto row = rows.find(rowId); row != rows.end())
            return row->second;
    }
    return -1;
}

template <class Record> typename ListedRecords<Record>::Choice ListedRecords<Record>::choiceIn() const
{
    Choice choice;
    for (size_t entry : selectedEntries())
        choice.selected.push_back(m_records[entry]->dbRowId);
    const int current = m_widget->currentRow();
    // A current row past the records, or -1 for none, leaves current unset.
    if (current >= 0 && size_t(current) < m_records.size())
        choice.current = m_records[size_t(current)]->dbRowId;
    choice.highlighted = highlightedRecord();
    return choice;
}

template <class Record> void ListedRecords<Record>::chooseAgain(const Choice& choice)
{
    std::unordered_map<int64_t, int> rows;
    rows.reserve(m_records.size());
    for (size_t entry = 0; entry < m_records.size(); ++entry)
        rows.emplace(m_records[entry]->dbRowId, int(entry));
    // The rest of the selection was chosen around the highlighted record: without it, none
    // of it is what the user was working on.
    if (choice.highlighted && !rows.count(*choice.highlighted))
        return;
    // One change of the selection, in the order the records were selected, which is the
    // order in which the list reports them.
    QItemSelection selection;
    for (int64_t rowId : choice.selected) {
        if (const auto row = rows.find(rowId); row != rows.end()) {
            // Rows index the widget's model directly, since row i shows record i.
            const QModelIndex index = m_widget->model()->index(row->second, 0);
            selection.select(index, index);
        }
    }
    // Select adds the rows to whatever is selected already rather than replacing it.
    m_widget->selectionModel()->select(selection, QItemSelectionModel::Select);
    // The arrow keys go on from the record they left.
    if (choice.current) {
        if (const auto row = rows.find(*choice.current); row != rows.end())
            m_widget->setCurrentRow(row->second, QItemSelectionModel::NoUpdate);
    }
}

template <class Record>
typename ListedRecords<Record>::Records ListedRecords<Record>::recordsOf(
    const std::vector<size_t>& entries) const
{
    Records listed;
    listed.reserve(entries.size());
    for (size_t entry : entries)
        listed.push_back(m_records[entry]);
    return listed;
}

template <class Record>
std::vector<int64_t> ListedRecords<Record>::rowIdsOf(const std::vector<size_t>& entries) const
{
    std::vector<int64_t> ids;
    ids.reserve(entries.size());
    for (size_t entry : entries)
        ids.push_back(m_records[entry]->dbRowId);
    return ids;
}

template <class Record>
QStringList ListedRecords<Record>::namesAmong(
    const std::vector<size_t>& entries, const std::vector<int64_t>& rowIds) const
{
    QStringList names;
    for (size_t entry : entries) {
        if (std::find(rowIds.begin(), rowIds.end(), m_records[entry]->dbRowId) != rowIds.end())
            names.append(QString::fromStdString(m_records[entry]->name));
    }
    return names;
}

template <class Record> QString ListedRecords<Record>::nameOf(int64_t rowId) const
{
    const int row = rowOfRecord(rowId);
    return row >= 0 ? QString::fromStdString(m_records[size_t(row)]->name) : QString();
}

// The member templates are defined only here; these two instantiations are the only Record types
// other files can use, as the header declares them extern.
template class ListedRecords<MapTrack::GpsTrack>;
template class ListedRecords<MapTrack::TrackWayPoint>;

void ListedWaypoints::fillList(
    Records records, MapTrack::ListedFile file, int64_t trackId, std::optional<int64_t> selected)
{
    // The base clears and refills the widget first; the track id is set afterwards, so it always
    // names the track of the rows now shown.
    ListedRecords::fillList(std::move(records), file, selected);
    m_trackId = trackId;
}

void ListedWaypoints::clear()
{
    ListedRecords::clear();
    // Emptied together with the rows, so trackId() is none exactly while nothing is listed.
    m_trackId.reset();
}
