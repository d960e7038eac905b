/*
 * Plans the folds and splits the sample set by them. PlanGroupedFolds is called once, and its
 * result is handed to SampleFold or SplitFold for each fold number; a null plan stands for folds
 * cut by position.
 */
#include "Workbench.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "sampleset/GroupedFolds.h"
#include "sampleset/ZorvDoc.h"

std::unique_ptr<CGroupedFolds> CWorkbench::PlanGroupedFolds() {
    // Cleared before the early return, so that positional folds do not keep the families of an
    // earlier plan.
    m_session.lastFamilies.clear();
    if (m_session.settings.folds != zv::FoldKind::kGrouped) return nullptr;
    const CSampleSet& set = m_doc.m_sampleSet;
    auto folds = std::make_unique<CGroupedFolds>(m_doc.m_sampleSet, m_session.settings.nFolds);
    Log(zv::StrPrintf("Grouped folds: %d families, the largest %d images", folds->Families(),
                      folds->Largest()));
    Log(zv::StrPrintf("Grouped folds: %d test images with a near-duplicate in their fold's "
                      "training images",
                      folds->NearDuplicatesAcrossFolds(set)));
    for (int s = 0; s < set.Count(); ++s)
        if (const int family = folds->FamilyOf(s); family > 0)
            m_session.lastFamilies.emplace_back(zv::PathToNarrow(set.GetFileName(s)), family);
    return folds;
}

SampleSplit CWorkbench::SampleFold(const CGroupedFolds* grouped, int fold) const {
    const CSampleSet& set = m_doc.m_sampleSet;
    const int nFolds = m_session.settings.nFolds;
    // Bounds are whole percentages, and each fold starts where the one before it ends: 3 folds
    // give 0 to 33, 33 to 66 and 66 to 100. Multiplying before dividing keeps the last bound at
    // 100.
    return grouped ? grouped->Fold(set, fold)
                   : set.PositionalFold(100 * fold / nFolds, 100 * (fold + 1) / nFolds);
}

// Unlike SampleFold, this changes the sample set, which holds the fold's split afterwards.
void CWorkbench::SplitFold(const CGroupedFolds* grouped, int fold, SplitCounts& counts) {
    const SampleSplit split = SampleFold(grouped, fold);
    counts = split.counts;
    m_doc.m_sampleSet.ApplySplit(split);
}
