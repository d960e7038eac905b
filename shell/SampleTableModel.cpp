/*
 * Holds copies of the samples' names, sizes and labels and serves them to a table view as text.
 * Fill takes the copies from the set; painting, sorting and relabelling then work on m_rows alone
 * and never go back to the set. Sorting first works out an order of row positions, which Reorder
 * applies to the rows and to the view's persistent indexes together. A label changed in the set
 * shows here only after SetRowLabel or a new Fill.
 */
#include "SampleTableModel.h"

#include <algorithm>
#include <numeric>

#include "sampleset/SampleSet.h"

namespace {

const char* const kHeadings[] = {"No.", "File Name", "Image Size", "Label"};

// Sort group of a label: spam categories, then normal images, then unlabelled ones.
int LabelGroup(int label) {
    return label > 0 ? 0 : (label < 0 ? 1 : 2);
}

}  // namespace

CSampleTableModel::CSampleTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void CSampleTableModel::Fill(const CSampleSet* set, const std::vector<int>& samples) {
    // The reset makes attached views drop their selection and current cell, which would otherwise
    // point at rows of the old list.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(samples.size());
    for (const int s : samples) {
        Row row;
        row.sample = s;
        // A sample outside the set keeps the Row defaults but still gets its row, so row numbers
        // match positions in the samples passed in.
        if (set != nullptr && set->InRange(s)) {
            const std::u16string& name = set->m_fileNames[static_cast<std::size_t>(s)];
            row.name = QString::fromUtf16(name.data(), static_cast<int>(name.size()));
            row.width = set->m_widths[static_cast<std::size_t>(s)];
            row.height = set->m_heights[static_cast<std::size_t>(s)];
            row.label = set->m_labels[static_cast<std::size_t>(s)];
        }
        m_rows.push_back(std::move(row));
    }
    endResetModel();
}

void CSampleTableModel::Clear() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Sorts positions rather than rows, so that Reorder can tell where each row went. By label, rows
// holding 2, 0, -1, 1 come out as 1, 2, -1, 0.
void CSampleTableModel::SortByColumn(int column) {
    std::vector<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    const auto sortBy = [&](auto less) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return less(m_rows[a], m_rows[b]); });
    };
    switch (column) {
        case kNumber:
            sortBy([](const Row& a, const Row& b) { return a.sample < b.sample; });
            break;
        case kFileName: {
            // Lower-case each name once rather than in every comparison.
            std::vector<QString> keys(m_rows.size());
            for (std::size_t i = 0; i < m_rows.size(); ++i) keys[i] = m_rows[i].name.toLower();
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return QString::compare(keys[a], keys[b], Qt::CaseSensitive) < 0;
            });
            break;
        }
        case kLabel:
            sortBy([](const Row& a, const Row& b) {
                const int ga = LabelGroup(a.label), gb = LabelGroup(b.label);
                if (ga != gb) return ga < gb;
                // Only positive labels are ranked among themselves; two negative ones such as -3
                // and -1 compare equal and stay in their present order.
                return ga == 0 && a.label < b.label;
            });
            break;
        default:
            return;  // Image Size: the rows keep their order
    }
    Reorder(order);
}

// The order must name every current position exactly once, since each row is moved out of m_rows.
// With order {2, 0, 1} the old row 2 becomes row 0 and newRowOf is {1, 2, 0}, so a selection on
// old row 0 follows it to row 1.
void CSampleTableModel::Reorder(const std::vector<int>& order) {
    // Sent before the persistent indexes are read: selection models answer it by saving their
    // selection as such indexes, which must be in the list to be remapped.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        newRowOf[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        rows.push_back(std::move(m_rows[static_cast<std::size_t>(order[i])]));
    }
    m_rows = std::move(rows);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from)
        to.append(index.isValid()
                      ? createIndex(newRowOf[static_cast<std::size_t>(index.row())], index.column())
                      : QModelIndex());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CSampleTableModel::SetRowLabel(int row, int label) {
    if (row < 0 || row >= rowCount()) return;
    m_rows[static_cast<std::size_t>(row)].label = label;
    // Only this one cell is announced, and the row stays where it is even if the list was sorted
    // by label.
    const QModelIndex cell = index(row, kLabel);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

QString CSampleTableModel::LabelText(int label) {
    // Padded to three characters, so 5 becomes two spaces and "5"; label 0 means unlabelled and
    // shows as an empty cell.
    return label == 0 ? QString() : QStringLiteral("%1").arg(label, 3);
}

int CSampleTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so any valid parent has none; columnCount follows the same rule.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CSampleTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CSampleTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case kNumber:
            return QString::number(row.sample);
        case kFileName:
            return row.name;
        case kImageSize:
            return QStringLiteral("%1 * %2").arg(row.width, 3).arg(row.height, 3);
        case kLabel:
            return LabelText(row.label);
        default:
            return {};
    }
}

QVariant CSampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check also keeps the index into kHeadings within its four entries.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kHeadings[section]);
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
