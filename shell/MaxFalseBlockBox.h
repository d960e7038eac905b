#pragma once
#include <QWidget>
#include <optional>

class QComboBox;

// The share of normal images the chosen classifier may block: its default threshold, or the
// one that blocks at most 1, 2 or 5 % of the normal training images. On the toolbar, so that
// it can be set before anything has been evaluated.
class CMaxFalseBlockBox : public QWidget {
    Q_OBJECT
  public:
    explicit CMaxFalseBlockBox(QWidget* parent = nullptr);

    QComboBox* Box() const { return m_pBox; }
    // What the choice changes, for the status bar.
    QString Feedback() const;

  signals:
    // None: the learner's default threshold.
    void rateChanged(std::optional<double> rate);

  private:
    QComboBox* m_pBox = nullptr;
};
