#include "Workbench.h"
#include "platform/StringFormat.h"
#include "sampleset/GroupedFolds.h"
#include "sampleset/ZorvDoc.h"

std::unique_ptr<CGroupedFolds> CWorkbench::PlanGroupedFolds() {
    if (m_settings.folds != zv::FoldKind::kGrouped) return nullptr;
    auto folds = std::make_unique<CGroupedFolds>(m_doc.m_sampleSet, m_settings.nFolds);
    Log(zv::StrPrintf("Grouped folds: %d families, the largest %d images", folds->Families(),
                      folds->Largest()));
    return folds;
}
