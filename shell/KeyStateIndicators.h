#pragma once
#include <QWidget>
#include <memory>

class QLabel;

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
    std::unique_ptr<Display> m_pDisplay;
};
