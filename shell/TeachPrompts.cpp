/*
 * Asks a chain of questions through the given prompts and turns the answers into a command
 * argument. An empty path or a negative choice ends it at once with false. The outputs are written
 * only after the last answer, so a cancelled run leaves both `argument` and `shown` as they were.
 */
#include "TeachPrompts.h"

#include <QFileInfo>
#include <QObject>

#include "UserPrompts.h"
#include "commands/CommandTable.h"

bool AskTeaching(QWidget* parent, const CUserPrompts& prompts, CommandArgument& argument,
                 QString& shown) {
    const QString title = QObject::tr("Teach Filter");
    const QString filter = prompts.getOpenFileName(parent, QObject::tr("Filter File to Teach"),
                                                   QObject::tr("Zorvane filters (*.zvf)"));
    if (filter.isEmpty()) return false;
    const int kind = prompts.choose(parent, title, QObject::tr("What are the images you teach it?"),
                                    {QObject::tr("&Spam"), QObject::tr("&Normal Images")});
    if (kind < 0) return false;
    const int where = prompts.choose(
        parent, title, QObject::tr("Teach it the images of"),
        {QObject::tr("an &Image or Mail File..."), QObject::tr("a &Folder or Maildir...")});
    if (where < 0) return false;
    // `where` is the position in the list of choices above: 0 is the file, 1 the folder.
    const QString chosen =
        where == 0 ? prompts.getOpenFileName(parent, title, QObject::tr("All Files (*)"))
                   : prompts.getExistingDirectory(parent, title, QString());
    if (chosen.isEmpty()) return false;
    argument.filter = QFileInfo(filter).absoluteFilePath().toStdString();
    // Spam is the first choice offered, so reordering the choices would swap the meaning.
    argument.bSpam = kind == 0;
    shown = QFileInfo(chosen).absoluteFilePath();
    argument.value = shown.toStdString();
    return true;
}
