#pragma once
#include <vector>

#include "sampleset/CategoryNames.h"

struct CEvaluatedSample;
struct CEvaluationRecord;

// How the workbench's decision treated one group: a spam category 1..6 (blocked = detected)
// or the normal images, category -1 (blocked = wrongly blocked).
struct CategoryRate {
    int category = 0;
    int total = 0;
    int blocked = 0;
};

// Categories 1 to 6, then the normal images; groups without samples have total 0.
std::vector<CategoryRate> CountCategories(const std::vector<CEvaluatedSample>& samples);

// The misclassified samples of a group: the spam of that category that passed, or for -1 the
// normal images that were blocked; in evaluation order.
std::vector<int> ErrorsOfCategory(const std::vector<CEvaluatedSample>& samples, int category);

// The category names of the folder the evaluated images came from (the sample folder, or the
// folder Test Labelled Folder tested); none when the record holds no image path.
CategoryNames RecordCategoryNames(const CEvaluationRecord& record);
