#pragma once
#include <QWidget>

#include "commands/Workbench.h"

class QLabel;
class QTableWidget;

// The Results dock's page of the last Classify Folder: what it found and where the scores went,
// above every file's score and decision. A double-click opens the file's image.
class CFolderPanel : public QWidget {
    Q_OBJECT
  public:
    explicit CFolderPanel(QWidget* parent = nullptr);

    // `scoresPath`: the scores file as the user finds it, with its folder.
    void SetSummary(const CWorkbench::FolderSummary& summary, const QString& scoresPath);
    QTableWidget* Table() const { return m_pTable; }
    QString Summary() const;

  signals:
    void imageActivated(const QString& path);

  private:
    QLabel* m_pSummary = nullptr;
    QTableWidget* m_pTable = nullptr;
    QString m_strFolder;
};
