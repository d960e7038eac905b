#pragma once
#include <string>
#include <vector>

// zorvane-cli import-mail --label spam|normal [--category N] FOLDER MAILBOX...: a mode of its
// own, as it runs on mailboxes instead of a sample set.
bool IsImportMailMode(const std::vector<std::string>& args);
int RunImportMail(const std::vector<std::string>& args);

const char* ImportMailUsage();
