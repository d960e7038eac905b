#pragma once
#include <QString>

struct CommandArgument;
struct CUserPrompts;
class QWidget;

// Teach Filter's questions in turn: the filter file, whether the images are spam or normal,
// then an image or message file, or a folder (of images, or a Maildir). False when the user
// cancelled; `shown` names what is taught in messages.
bool AskTeaching(QWidget* parent, const CUserPrompts& prompts, CommandArgument& argument,
                 QString& shown);
