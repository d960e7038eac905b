/*
 * Asks for a sample's label and checks the text on every change. SetSample fills the box, which
 * already triggers the check; from then on OnChangeEditLabel keeps m_nLabel in step with the text
 * and enables OK only when that is usable. The caller reads m_nLabel after the dialog was
 * accepted.
 */
#include "DialogLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDialogLabel::CDialogLabel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Input Image Label"));
    m_editLabel = new QLineEdit(this);
    m_editLabel->setObjectName(QStringLiteral("editLabel"));
    m_editLabel->setFixedWidth(m_editLabel->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 8);
    m_buttonOk = new QPushButton(QStringLiteral("OK"), this);
    m_buttonOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    m_fileName = new QLabel(this);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_fileName->setTextFormat(Qt::PlainText);
    m_fileName->hide();

    auto* row = new QHBoxLayout;
    row->addWidget(m_editLabel);
    row->addWidget(m_buttonOk);
    row->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileName);
    layout->addLayout(row);
    // The dialog follows its size hint, so it grows when the file name is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_editLabel, &QLineEdit::textChanged, this, &CDialogLabel::OnChangeEditLabel);
}

void CDialogLabel::SetSample(const QString& fileName, int label) {
    m_fileName->setText(fileName);
    m_fileName->setVisible(!fileName.isEmpty());
    // Must come before setText: the changed text calls OnChangeEditLabel, whose first run takes
    // m_nLabel as the preset.
    m_nLabel = label;
    m_editLabel->setText(QString::number(label));
    m_editLabel->selectAll();
}

bool CDialogLabel::ParseLabel(const QString& text, int& label) {
    bool ok = false;
    // Base 10 is fixed, so "010" is ten and "0x10" is refused. A number beyond the int range, such
    // as 3000000000, fails too, and label then keeps its value.
    const int value = text.trimmed().toInt(&ok, 10);
    if (ok) label = value;
    return ok;
}

void CDialogLabel::OnChangeEditLabel() {
    // The preset is what m_nLabel held before the first keystroke; an emptied box returns to it.
    if (!m_bPresetTaken) {
        m_nPreset = m_nLabel;
        m_bPresetTaken = true;
    }
    const QString text = m_editLabel->text();
    if (text.trimmed().isEmpty()) {
        m_nLabel = m_nPreset;
        m_buttonOk->setEnabled(true);
        return;
    }
    // After "12" the label is 12; typing on to "12x" leaves it at 12 but disables OK.
    m_buttonOk->setEnabled(ParseLabel(text, m_nLabel));
}
