#pragma once
#include <string>

#include "classifier/LearnerName.h"
#include "filter/FilterFile.h"

// The feature settings with which this program computes the rows of `spec`: what a filter
// file records, and what a filter file must record to be used here.
FilterFeatures CurrentFilterFeatures(const LearnerSpec& spec);

// Why a filter's contents cannot decide here (unknown learner, other feature settings, rows
// of another length); empty when they can. `spec` receives the parsed learner.
std::string CheckFilterContents(const FilterContents& contents, LearnerSpec& spec);
