#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <vector>

class CSampleSet;

// Rows of a sample list: a snapshot of each row's sample taken when the list is filled, so a
// command running on another thread may change the set while the list paints. Cell texts are
// formatted when the view asks for them.
class CSampleTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kNumber = 0, kFileName = 1, kImageSize = 2, kLabel = 3, kColumns = 4 };

    struct Row {
        int sample = 0;
        int width = 0;
        int height = 0;
        int label = 0;
        QString name;
    };

    explicit CSampleTableModel(QObject* parent = nullptr);

    // One row per sample index, in order; an index outside the set (or no set) gives an empty
    // name, a size of 0 * 0 and no label.
    void Fill(const CSampleSet* set, const std::vector<int>& samples);
    void Clear();

    // Ascending sort by a column: "No." by sample index, "File Name" by the lower-cased name,
    // "Label" with positive labels first (ascending), then negative, then 0; "Image Size"
    // leaves the rows as they are. Equal keys keep their order.
    void SortByColumn(int column);

    const Row& RowAt(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    void SetRowLabel(int row, int label);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static QString LabelText(int label);

  private:
    // Puts the rows in the given order of their current positions, keeping selections.
    void Reorder(const std::vector<int>& order);

    std::vector<Row> m_rows;
};
