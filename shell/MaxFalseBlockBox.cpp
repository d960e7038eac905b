/*
 * Builds a labelled combo box whose items carry their rate as data, an invalid QVariant for the
 * default threshold, and reads that data back both for rateChanged and for the Feedback text.
 */
#include "MaxFalseBlockBox.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "commands/OptionTable.h"

namespace {

const char* const kAppliesTo =
    "Test A Sample, Test All Samples, Classify Folder, Train Classifier and Cross Validation";

}  // namespace

CMaxFalseBlockBox::CMaxFalseBlockBox(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(tr("Normal images &blocked at most:"));
    m_pBox = new QComboBox;
    m_pBox->setObjectName("maxFalseBlockBox");
    m_pBox->setToolTip(tr(OptionOfControl("maxFalseBlockBox")->windowPrompt) + QLatin1Char(' ') +
                       tr("%1 use it from their next run; a trained learner is tuned to it "
                          "then.")
                           .arg(tr(kAppliesTo)));
    m_pBox->addItem(tr("default threshold"), QVariant());
    // The text shows percent while the data keeps the fraction: 0.02 reads "2 %" and is sent on as
    // 0.02.
    for (const double rate : {0.01, 0.02, 0.05})
        m_pBox->addItem(tr("%1 %").arg(rate * 100.0), rate);
    // The label's mnemonic moves the focus to the box.
    label->setBuddy(m_pBox);
    // Connected after the items are in: the first addItem makes index 0 current, which would
    // otherwise emit rateChanged during construction.
    connect(m_pBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        const QVariant rate = m_pBox->currentData();
        emit rateChanged(rate.isValid() ? std::optional<double>(rate.toDouble()) : std::nullopt);
    });
    layout->addWidget(label);
    layout->addWidget(m_pBox);
}

QString CMaxFalseBlockBox::Feedback() const {
    const QString choice = m_pBox->currentData().isValid()
                               ? tr("at most %1 of the normal images blocked")
                                     .arg(m_pBox->currentText())
                               : tr("the classifier's default threshold");
    return tr("From the next %1: %2.").arg(tr(kAppliesTo), choice);
}
