/*
 * Groups evaluated samples by label to count how many of each group were blocked, to list a
 * group's errors and to find the names of the spam categories. Samples with label 0 belong to no
 * group.
 */
#include "CategoryRates.h"

#include <filesystem>

#include "EvaluationRecord.h"

namespace {

constexpr int kCategories = 6;

// Label 0 would become -1 here and pass for normal, so the caller has to rule it out first.
int GroupOf(int label) {
    return label > 0 ? label : -1;
}

}  // namespace

std::vector<CategoryRate> CountCategories(const std::vector<CEvaluatedSample>& samples) {
    std::vector<CategoryRate> rates;
    for (int c = 1; c <= kCategories; ++c) rates.push_back({c, 0, 0});
    rates.push_back({-1, 0, 0});
    for (const CEvaluatedSample& s : samples) {
        if (s.label == 0 || s.label > kCategories) continue;
        // Category c sits at index c - 1, so label 3 goes to rates[2]; the normal group was pushed
        // last. The check above keeps the index within the six categories.
        CategoryRate& rate = s.label > 0 ? rates[s.label - 1] : rates.back();
        ++rate.total;
        if (s.IsBlocked()) ++rate.blocked;
    }
    return rates;
}

std::vector<int> ErrorsOfCategory(const std::vector<CEvaluatedSample>& samples, int category) {
    std::vector<int> indices;
    for (const CEvaluatedSample& s : samples)
        if (s.label != 0 && GroupOf(s.label) == category && s.IsError()) indices.push_back(s.index);
    return indices;
}

CategoryNames RecordCategoryNames(const CEvaluationRecord& record) {
    for (const CEvaluatedSample& s : record.samples) {
        const std::filesystem::path folder = std::filesystem::path(s.path).parent_path();
        // The first sample whose path has a folder decides for the whole record.
        if (!folder.empty()) return ReadCategoryNames(folder.string());
    }
    return {};
}
