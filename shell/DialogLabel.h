#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "Input Image Label": the sample's file name, an edit box, OK and Cancel. The caller presets
// the sample with SetSample, which shows its label in the box, selected, so that typing
// replaces it; on OK m_nLabel holds the whole number in the box, or the preset when the box is
// left empty. OK stays disabled while the text is not a whole number, so a typing slip cannot
// turn a labelled sample into an unlabelled one.
class CDialogLabel : public QDialog {
    Q_OBJECT
  public:
    explicit CDialogLabel(QWidget* parent = nullptr);

    // Whole number with optional sign and surrounding blanks, within the int range; nothing
    // else counts as a label.
    static bool ParseLabel(const QString& text, int& label);

    // The sample's file name and current label.
    void SetSample(const QString& fileName, int label);

    int m_nLabel = 0;

    QLineEdit* EditBox() const { return m_editLabel; }
    QLabel* FileNameLabel() const { return m_fileName; }
    QPushButton* OkButton() const { return m_buttonOk; }

  private slots:
    void OnChangeEditLabel();

  private:
    int m_nPreset = 0;
    bool m_bPresetTaken = false;
    QLabel* m_fileName = nullptr;
    QLineEdit* m_editLabel = nullptr;
    QPushButton* m_buttonOk = nullptr;
};
