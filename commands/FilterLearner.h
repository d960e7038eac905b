#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "TrainedLearner.h"
#include "filter/FilterFile.h"

// Whether a learner that reads image text can run here; false with the reason when not.
using TextKindCheck = std::function<bool(std::string& reason)>;

// A filter file as a trained learner; a trees learner reads its trees into `trees`, or into
// trees of its own when none are given. Its training summary goes to `training`, and all it
// read to `read` when given. Needs no workbench: a resident filter reads its filters through
// it too.
std::optional<CTrainedLearner> ReadFilterLearner(const std::string& path,
                                                 CTreesLearner::Trees* trees, int nJobs,
                                                 const TextKindCheck& checkText,
                                                 std::shared_ptr<const FilterTraining>& training,
                                                 std::string& error,
                                                 FilterContents* read = nullptr);
