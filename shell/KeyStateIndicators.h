#pragma once
#include <QWidget>

class QLabel;
class QTimer;

// The status bar's CAP, NUM and SCRL panes: each shows its text while that lock key is on.
class CKeyStateIndicators : public QWidget {
    Q_OBJECT
  public:
    explicit CKeyStateIndicators(QWidget* parent = nullptr);
    ~CKeyStateIndicators() override;
    void Refresh();

  private:
    struct Display;
    QLabel* m_labels[3];
    Display* m_pDisplay = nullptr;
};
