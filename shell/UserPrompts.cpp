/*
 * Fills a set of replaceable functions with real Qt dialogs, so code such as AskTeaching can ask
 * the user without naming a dialog class. Each function blocks until its dialog closes. Cancelling
 * gives an empty string from the file prompts, nullopt from getText and -1 from choose.
 */
#include "UserPrompts.h"

#include <QInputDialog>
#include <QLineEdit>

#include <QAbstractButton>
#include <QFileDialog>
#include <QPushButton>

CUserPrompts CUserPrompts::Interactive() {
    CUserPrompts prompts;
    prompts.getOpenFileName = [](QWidget* parent, const QString& caption, const QString& filters) {
        return QFileDialog::getOpenFileName(parent, caption, QString(), filters);
    };
    prompts.getSaveFileName = [](QWidget* parent, const QString& caption, const QString& filters,
                                 const QString& defaultSuffix) {
        // Built as an object because the static getSaveFileName takes no default suffix, the one
        // added to a name typed without an extension.
        QFileDialog dialog(parent, caption, QString(), filters);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    prompts.getExistingDirectory = [](QWidget* parent, const QString& caption,
                                      const QString& dir) {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    };
    prompts.question = [](QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(parent, title, text, buttons);
    };
    prompts.getText = [](QWidget* parent, const QString& title, const QString& label,
                         const QString& text) -> std::optional<QString> {
        bool ok = false;
        const QString value =
            QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
        // Tells a cancelled dialog apart from an empty text that was accepted.
        if (!ok) return std::nullopt;
        return value;
    };
    prompts.critical = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox::critical(parent, title, text);
    };
    prompts.choose = [](QWidget* parent, const QString& title, const QString& text,
                        const QStringList& choices) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Cancel, parent);
        QList<QAbstractButton*> buttons;
        // Buttons are kept in the order of the choices, because the platform may lay them out
        // differently on screen.
        for (const QString& choice : choices)
            buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
        if (!buttons.isEmpty()) box.setDefaultButton(qobject_cast<QPushButton*>(buttons[0]));
        box.exec();
        // Looked up by button, so the second choice gives 1. Cancel is not in the list and gives
        // -1, as does Esc, which counts as Cancel.
        return static_cast<int>(buttons.indexOf(box.clickedButton()));
    };
    return prompts;
}
