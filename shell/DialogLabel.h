#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

// "Input Image Label": one edit box that opens empty, OK and Cancel. The caller presets
// m_nLabel with the sample's label; on OK it holds the whole number typed, or the preset when
// the box is left empty. OK stays disabled while the text is not a whole number, so a typing
// slip cannot turn a labelled sample into an unlabelled one.
class CDialogLabel : public QDialog {
    Q_OBJECT
  public:
    explicit CDialogLabel(QWidget* parent = nullptr);

    // Whole number with optional sign and surrounding blanks, within the int range; nothing
    // else counts as a label.
    static bool ParseLabel(const QString& text, int& label);

    int m_nLabel = 0;

    QLineEdit* EditBox() const { return m_editLabel; }
    QPushButton* OkButton() const { return m_buttonOk; }

  private slots:
    void OnChangeEditLabel();

  private:
    int m_nPreset = 0;
    bool m_bPresetTaken = false;
    QLineEdit* m_editLabel = nullptr;
    QPushButton* m_buttonOk = nullptr;
};
