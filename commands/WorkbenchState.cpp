// The commands' view of the session's state: what decides, and what refuses a command.
#include "CommandTable.h"
#include "Workbench.h"

std::string CWorkbench::Refusal(Command command) const {
    if (std::string stale = m_session.StaleFor(command); !stale.empty()) return stale;
    if (command == Command::kExportFilter && !m_session.bFoldExportConfirmed)
        return FoldExportRefusal(m_session.provenance);
    return {};
}
