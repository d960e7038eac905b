/*
 * Builds the whole dialog in its constructor: an icon at the left, a bold version line and the
 * credits text beside it, and an OK button underneath that closes the dialog through accept. The
 * dialog is the parent of its widgets and so deletes them.
 */
#include "AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "Version.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Zorvane"));
    setObjectName("aboutDialog");
    auto* icon = new QLabel(this);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/zorvane.svg")).pixmap(48, 48));
    auto* version = new QLabel(tr("Zorvane Version %1").arg(AppVersion()), this);
    version->setObjectName("versionLabel");
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* credits = new QLabel(
        tr("A workbench for telling spam images from normal images. Built with Qt and OpenCV."),
        this);
    // Wrapped to a readable measure rather than one line across the screen.
    credits->setWordWrap(true);
    // The width follows the font: at 7 pixels per average character the text wraps at 308 pixels.
    credits->setFixedWidth(credits->fontMetrics().averageCharWidth() * 44);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 and 1 to stand beside both texts; the buttons in row 2 span both
    // columns.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(version, 0, 1);
    layout->addWidget(credits, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
