#pragma once
#include <vector>

#include "StageFlags.h"

// One pipeline command as both front ends show it: the window's action and menu entry, the
// command line's step. Both are built from this one table.
struct CommandEntry {
    Command command;
    const char* actionName;  // the window's object name, also its icon's name after "action"
    const char* cliStep;     // the command line's step; null when it has none
    const char* menuText;
    const char* prompt;      // status-bar prompt; empty for none
    const char* busyText;    // shown while it runs
    const char* needs;       // what its stage needs, as the command line says when refused
    bool bEvaluates;         // whether the Results panel opens after it
    // What its progress counts, as the window names it ("Cross Validation: 2 of 5 folds"): the
    // phase's name and what is counted, plural (empty when the name says it).
    const char* progressName;
    const char* progressUnit;
    bool bStoppable;  // whether it honours a stop request (CWorkbench::RequestStop)
};

// The pipeline commands in menu order.
const std::vector<CommandEntry>& PipelineCommands();

// The entry of a command; null for those the table does not hold (File Open).
const CommandEntry* FindCommand(Command command);

// The entry of a command line step; null when there is none.
const CommandEntry* FindCommandByStep(const char* step);
