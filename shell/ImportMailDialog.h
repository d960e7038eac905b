#pragma once
#include <QDialog>

#include "commands/MailImport.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

// File > Import Mail...: the mailboxes to read, the label of their images and the sample
// folder they go to, with the spam category's name kept in the folder's categories.csv.
class CImportMailDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CImportMailDialog(QWidget* parent = nullptr);

    MailImportOptions Options() const;

  private:
    void AddMailboxFiles();
    void AddMaildir();
    void ChooseFolder();
    void UpdateState();
    // The chosen digit's name as the folder's categories.csv has it.
    void ShowCategoryName();

    QListWidget* m_pMailboxes;
    QComboBox* m_pLabel;
    QSpinBox* m_pCategory;
    QLineEdit* m_pCategoryName;
    QLineEdit* m_pFolder;
    QDialogButtonBox* m_pButtons;
};
