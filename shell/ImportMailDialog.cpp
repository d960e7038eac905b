/*
 * Collects the settings of a mail import: mailbox paths, a label, a spam category with its name,
 * and the sample folder. Changes to the mailboxes, the label or the folder lead to UpdateState,
 * which decides what is enabled. A change of folder or category also leads to ShowCategoryName,
 * which reads the folder's stored names again. Options finally turns the widgets' contents into
 * the import's settings.
 */
#include "ImportMailDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sampleset/CategoryNames.h"

// The widgets that UpdateState and ShowCategoryName touch are built in the initializer list, so
// both can run at the end of the constructor to set the first state: without a mailbox and a
// folder, OK starts disabled.
CImportMailDialog::CImportMailDialog(QWidget* parent)
    : QDialog(parent),
      m_pMailboxes(new QListWidget(this)),
      m_pLabel(new QComboBox(this)),
      m_pCategory(new QSpinBox(this)),
      m_pCategoryName(new QLineEdit(this)),
      m_pFolder(new QLineEdit(this)),
      m_pButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
    setWindowTitle(tr("Import Mail"));
    m_pMailboxes->setObjectName(QStringLiteral("mailboxList"));
    m_pLabel->setObjectName(QStringLiteral("labelChoice"));
    // The order counts: Options and UpdateState both take index 0 as spam.
    m_pLabel->addItems({tr("Spam"), tr("Normal")});
    m_pCategory->setObjectName(QStringLiteral("categoryChoice"));
    m_pCategory->setRange(1, 6);
    m_pCategoryName->setObjectName(QStringLiteral("categoryName"));
    m_pCategoryName->setToolTip(
        tr("The category's name in the results and the report, kept in the folder's %1")
            .arg(QLatin1String(kCategoryNamesFile)));
    m_pFolder->setObjectName(QStringLiteral("folderEdit"));

    auto* addFiles = new QPushButton(tr("Add mbox or Message Files..."), this);
    auto* addMaildir = new QPushButton(tr("Add Maildir Folder..."), this);
    auto* remove = new QPushButton(tr("Remove"), this);
    auto* browse = new QPushButton(tr("Browse..."), this);
    auto* mailboxButtons = new QHBoxLayout;
    mailboxButtons->addWidget(addFiles);
    mailboxButtons->addWidget(addMaildir);
    mailboxButtons->addWidget(remove);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_pFolder);
    folderRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(tr("Label:"), m_pLabel);
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(m_pCategory);
    categoryRow->addWidget(m_pCategoryName, 1);
    form->addRow(tr("Spam category:"), categoryRow);
    form->addRow(tr("Sample folder:"), folderRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pMailboxes);
    layout->addLayout(mailboxButtons);
    layout->addLayout(form);
    layout->addWidget(m_pButtons);

    connect(addFiles, &QPushButton::clicked, this, &CImportMailDialog::AddMailboxFiles);
    connect(addMaildir, &QPushButton::clicked, this, &CImportMailDialog::AddMaildir);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Deleting a list item also removes it from the list, and with no current item the pointer
        // is null and nothing happens. UpdateState is called by hand because no signal of the list
        // is connected to it.
        delete m_pMailboxes->currentItem();
        UpdateState();
    });
    connect(browse, &QPushButton::clicked, this, &CImportMailDialog::ChooseFolder);
    connect(m_pLabel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CImportMailDialog::UpdateState);
    // textChanged comes for typed text and for setText alike, so ChooseFolder needs no update
    // calls of its own.
    connect(m_pFolder, &QLineEdit::textChanged, this, &CImportMailDialog::UpdateState);
    connect(m_pFolder, &QLineEdit::textChanged, this, &CImportMailDialog::ShowCategoryName);
    connect(m_pCategory, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CImportMailDialog::ShowCategoryName);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateState();
    ShowCategoryName();
}

// Each change of folder or category overwrites the name field, including a name typed but not yet
// imported. A category the folder has named fills the field; for an unnamed one the field is empty
// and the name that Name returns appears only as the placeholder. A blank folder uses an empty set
// of names and reads no file.
void CImportMailDialog::ShowCategoryName() {
    const int category = m_pCategory->value();
    const QString folder = m_pFolder->text().trimmed();
    const CategoryNames names =
        folder.isEmpty() ? CategoryNames{} : ReadCategoryNames(folder.toStdString());
    m_pCategoryName->setPlaceholderText(QString::fromStdString(names.Name(category)));
    m_pCategoryName->setText(names.IsNamed(category) ? QString::fromStdString(names.Name(category))
                                                     : QString());
}

MailImportOptions CImportMailDialog::Options() const {
    MailImportOptions options;
    options.folder = m_pFolder->text().toStdString();
    for (int i = 0; i < m_pMailboxes->count(); ++i)
        options.mailboxes.push_back(m_pMailboxes->item(i)->text().toStdString());
    // Category and name are passed on whatever the label is, so with bSpam false they still hold
    // what the disabled fields show.
    options.bSpam = m_pLabel->currentIndex() == 0;
    options.category = m_pCategory->value();
    options.categoryName = m_pCategoryName->text().toStdString();
    return options;
}

void CImportMailDialog::AddMailboxFiles() {
    // A cancelled file dialog returns an empty list, which adds no rows.
    m_pMailboxes->addItems(QFileDialog::getOpenFileNames(this, tr("Add Mailboxes")));
    UpdateState();
}

void CImportMailDialog::AddMaildir() {
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Add Maildir Folder"));
    // An empty path means the dialog was cancelled; adding it would make an empty row that counts
    // as a mailbox and could enable OK.
    if (!folder.isEmpty()) m_pMailboxes->addItem(folder);
    UpdateState();
}

void CImportMailDialog::ChooseFolder() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Sample Folder"), m_pFolder->text());
    if (!folder.isEmpty()) m_pFolder->setText(folder);
}

void CImportMailDialog::UpdateState() {
    m_pCategory->setEnabled(m_pLabel->currentIndex() == 0);
    m_pCategoryName->setEnabled(m_pLabel->currentIndex() == 0);
    // A folder made only of blanks counts as missing, just as it does in ShowCategoryName.
    m_pButtons->button(QDialogButtonBox::Ok)
        ->setEnabled(m_pMailboxes->count() > 0 && !m_pFolder->text().trimmed().isEmpty());
}
