#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

// The dialogs the window asks the user through, held as functions so tests can answer them.
struct CUserPrompts {
    // Open-file dialog: caption, Qt name filters; an empty result means cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& filters)>
        getOpenFileName;
    // Save-file dialog with a default suffix for names typed without one.
    std::function<QString(QWidget* parent, const QString& caption, const QString& filters,
                          const QString& defaultSuffix)>
        getSaveFileName;
    // Folder dialog opening at `dir`; an empty result means cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& dir)>
        getExistingDirectory;
    std::function<QMessageBox::StandardButton(QWidget* parent, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        question;
    std::function<void(QWidget* parent, const QString& title, const QString& text)> critical;
    // A question answered by one of `choices`, each a button of its own beside Cancel: the
    // index of the one chosen, -1 when cancelled.
    std::function<int(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& choices)>
        choose;

    // A line of text, starting as `text`; none when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                          const QString& label, const QString& text)>
        getText;

    // The real dialogs.
    static CUserPrompts Interactive();
};
