#pragma once
#include <QTableView>
#include <functional>
#include <vector>

class CSampleSet;
class CSampleTableModel;
class CDialogLabel;

// A sample list pane: "No.", "File Name", "Image Size", "Label". A heading click sorts the rows
// ascending by that column; a double-click shows the row's sample in the "Sample Image" window
// and, on the Label column, asks for a new label.
class CSampleView : public QTableView {
    Q_OBJECT
  public:
    explicit CSampleView(QWidget* parent = nullptr);
    ~CSampleView() override;

    CSampleSet* m_pSampleSet = nullptr;  // set by the frame just before a fill

    // No rows; the four columns, "No." 60 pixels wide and the others a third of the rest each.
    void OnInitialUpdate();
    void FillSampleList();
    void FillTrainingList();
    void FillErrorList();
    // Rows for these sample indices, in order.
    void FillIndices(const std::vector<int>& samples);
    // Shows the sample's label as the set holds it now, after an edit in the other pane.
    void RefreshLabel(int sample);
    // Enter does on the current cell what a double-click does; F2 edits the current row's label.
    static bool IsActivationKey(int key);
    // Text shown in the middle of the pane while it has no rows: what to do first.
    void SetEmptyHint(const QString& hint);
    const QString& EmptyHint() const { return m_strEmptyHint; }

    // Runs the label dialog and returns the button's result; tests answer it without a modal
    // loop.
    std::function<int(CDialogLabel&)> m_runLabelDialog;
    // Carries out a label edit (sample, label); without one the view sets the label itself.
    std::function<void(int sample, int label)> m_setLabel;
    // Shows a sample's image; without one the view shows it in the Sample Image window itself.
    std::function<void(int sample)> m_showSample;

    // Room for the heading and a few rows, whatever the splitters and the Results dock take.
    QSize minimumSizeHint() const override;
    static constexpr int kMinimumRows = 5;

  public slots:
    void OnColumnClick(int column);
    void OnRowDoubleClick(const QModelIndex& index);

  signals:
    // After the label dialog changed m_labels[sample].
    void labelEdited(int sample);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void SizeColumns();
    void EditLabel(int sample, int row);

    CSampleTableModel* m_model = nullptr;
    bool m_bSizeColumnsOnShow = true;
    QString m_strEmptyHint;
};
