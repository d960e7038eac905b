#pragma once
#include <QDialog>

// "About Zorvane": icon, version line, credits line and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
