#pragma once
#include <memory>
#include <string>
#include <vector>

#include "classifier/LearnerFolds.h"
#include "classifier/LearnerName.h"

struct SampleFeatures;
class CSampleSet;
class CWordScorer;

// The words of each row's image, from which the text kind's word score is learnt.
using RowWords = std::vector<std::vector<std::string>>;
// The word score learns from the words found in the most training images, this many of them.
constexpr int kWordScoreVocabulary = 200;

// The feature kinds a learner may add to colour and gradient ("svm+layout"), by name. A new
// kind is one more entry of the table in LearnerInputs.cpp.
std::vector<std::string> ExtraFeatureKindNames();

// Parses a learner name against the kinds of this table.
std::optional<LearnerSpec> ParseLearner(const std::string& name, std::string& error);

// Length of a row for the learner: colour, gradient, then its kinds in the order named. The
// text kind ends with the word score: the summed log odds of spam of the image's known words.
int LearnerRowDim(const LearnerSpec& spec);
// Where the word score sits in the learner's rows; -1 when it has none.
int WordScoreColumn(const LearnerSpec& spec);
// Appends the sample's row; a vector shorter than its kind's length is padded with zeros. The
// word score comes from `words`, fitted on the training images; 0 without one (for rows whose
// column a fold fills).
void AppendLearnerRow(const SampleFeatures& features, const LearnerSpec& spec,
                      std::vector<float>& out, const CWordScorer* words = nullptr);

// The fitted column of the word score at `column`: each training fits a CWordScorer on the
// words and labels of its own training positions only.
FittedColumn WordScoreFit(int column, std::shared_ptr<const RowWords> words,
                          std::vector<int> labels);

// Rows of samples for a learner, owning their values.
struct CLearnerRowStore {
    std::vector<float> values;
    LearnerRows rows;
    // Per row, the image's scoring words; only for a learner of the text kind.
    std::shared_ptr<const RowWords> words;
};
// The rows of the given samples (all loaded) with their labels, in that order. For the text
// kind the word score is a fitted column (LearnerRows::fitted).
CLearnerRowStore BuildLearnerRows(const CSampleSet& set, const std::vector<int>& samples,
                                  const LearnerSpec& spec);
// Fills the word score of every row from `scorer`: for a training on all the rows.
void FillWordScores(CLearnerRowStore& store, const CWordScorer& scorer);
