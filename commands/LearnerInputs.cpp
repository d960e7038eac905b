/*
 * Builds the rows of numbers that learners train on and decide with: the base features first, then
 * the extra kinds the learner names. One table of kinds drives name parsing, row length, the word
 * score's place and the appending of values, which keeps the four in step. The word score differs
 * from the other values because it is itself learnt from labels. BuildLearnerRows therefore leaves
 * it at zero and attaches a fit for it, to be run per training, while FillWordScores sets it from
 * one given scorer.
 */
#include "LearnerInputs.h"

#include <algorithm>

#include "features/LayoutFeatures.h"
#include "features/text/TextFeatureVector.h"
#include "features/text/WordScorer.h"
#include "sampleset/SampleSet.h"

namespace {

// `values` yields the stored vector without the word score, so for a kind with bWordScore it
// supplies dim - 1 values and the scorer the last one.
struct ExtraFeatureKind {
    const char* name;
    int dim;  // values in a row, the word score included
    const std::vector<double>& (*values)(const SampleFeatures&);
    bool bWordScore = false;  // the kind's last value is the word score
};

const std::vector<ExtraFeatureKind>& ExtraKinds() {
    static const std::vector<ExtraFeatureKind> kKinds = {
        {"layout", kLayoutDim,
         [](const SampleFeatures& f) -> const std::vector<double>& { return f.layout; }},
        // Read by OCR on first use; the workbench fills it before it builds rows.
        {kTextKind, kTextFeatureDim + 1,
         [](const SampleFeatures& f) -> const std::vector<double>& { return f.text; }, true},
    };
    return kKinds;
}

// The pointer stays good for the whole run, since the table is static and const. Callers skip an
// unknown name, and they must all do so alike or row length and row contents would differ.
const ExtraFeatureKind* FindKind(const std::string& name) {
    for (const ExtraFeatureKind& kind : ExtraKinds())
        if (name == kind.name) return &kind;
    return nullptr;
}

// The column holds the words' summed log odds as they are. (Their spam probability instead did
// worse for the support vector machine on the demo set: 0.957 against 0.964 accuracy.)
float WordScoreValue(const CWordScorer& scorer, const std::vector<std::string>& words) {
    return static_cast<float>(scorer.Score(words));
}

// Appends exactly `dim` values whatever the vector's length: with dim 4, two values are followed
// by two zeros and six are cut to four. Later columns thus keep their place.
void AppendPadded(const std::vector<double>& values, int dim, std::vector<float>& out) {
    for (int d = 0; d < dim; ++d)
        out.push_back(d < static_cast<int>(values.size()) ? static_cast<float>(values[d]) : 0.0f);
}

}  // namespace

std::vector<std::string> ExtraFeatureKindNames() {
    std::vector<std::string> names;
    for (const ExtraFeatureKind& kind : ExtraKinds()) names.push_back(kind.name);
    return names;
}

std::optional<LearnerSpec> ParseLearner(const std::string& name, std::string& error) {
    return ParseLearnerName(name, ExtraFeatureKindNames(), error);
}

int LearnerRowDim(const LearnerSpec& spec) {
    int dim = kFeatureKinds * FEATURE_DIM;
    for (const std::string& name : spec.extraKinds)
        if (const ExtraFeatureKind* kind = FindKind(name)) dim += kind->dim;
    return dim;
}

// Walks the kinds as AppendLearnerRow does and stops behind the one with the word score, whose
// last value is the column. For "svm+text+layout" that is base + kTextFeatureDim, with the layout
// values after it, so the column need not be the row's last.
int WordScoreColumn(const LearnerSpec& spec) {
    int at = kFeatureKinds * FEATURE_DIM;
    for (const std::string& name : spec.extraKinds) {
        const ExtraFeatureKind* kind = FindKind(name);
        if (kind == nullptr) continue;
        at += kind->dim;
        if (kind->bWordScore) return at - 1;
    }
    return -1;
}

void AppendLearnerRow(const SampleFeatures& features, const LearnerSpec& spec,
                      std::vector<float>& out, const CWordScorer* words) {
    for (int k = 0; k < kFeatureKinds; ++k) AppendPadded(features.values[k], FEATURE_DIM, out);
    for (const std::string& name : spec.extraKinds) {
        const ExtraFeatureKind* kind = FindKind(name);
        if (kind == nullptr) continue;
        if (!kind->bWordScore) {
            AppendPadded(kind->values(features), kind->dim, out);
            continue;
        }
        AppendPadded(kind->values(features), kind->dim - 1, out);
        // The column is written even without a scorer, so the row has its full length and the
        // score can be put in later.
        out.push_back(words != nullptr ? WordScoreValue(*words, features.textWords) : 0.0f);
    }
}

// `labels` and `words` are indexed by row position, not by sample number, and so are the training
// positions handed to the fit.
FittedColumn WordScoreFit(int column, std::shared_ptr<const RowWords> words,
                          std::vector<int> labels) {
    FittedColumn fitted;
    fitted.index = column;
    fitted.fit = [words = std::move(words),
                  labels = std::move(labels)](const std::vector<int>& train) {
        // The scorer sees the words at the training positions alone, but the function returned can
        // score a row at any position. It shares ownership of scorer and words, so it may outlive
        // this fit.
        auto scorer = std::make_shared<const CWordScorer>(
            CWordScorer::Fit(*words, labels, train, kWordScoreVocabulary));
        return std::function<float(int)>([scorer, words](int position) {
            return WordScoreValue(*scorer, (*words)[static_cast<std::size_t>(position)]);
        });
    };
    return fitted;
}

// Values lie in one flat buffer, row after row. Labels, words and row pointers follow the order of
// `samples`, so position i means the same image in each of them.
CLearnerRowStore BuildLearnerRows(const CSampleSet& set, const std::vector<int>& samples,
                                  const LearnerSpec& spec) {
    CLearnerRowStore store;
    const int dim = LearnerRowDim(spec);
    store.values.reserve(samples.size() * static_cast<std::size_t>(dim));
    auto words = std::make_shared<RowWords>();
    const int column = WordScoreColumn(spec);
    for (const int s : samples) {
        const SampleFeatures& features = set.FeaturesOf(s);
        AppendLearnerRow(features, spec, store.values);
        store.rows.labels.push_back(set.GetLabel(s));
        if (column >= 0) words->push_back(features.textWords);
    }
    store.rows.dim = dim;
    // Pointers are taken once the buffer has stopped growing, as a reallocation would leave them
    // dangling. Moving the store keeps them good, but a copy's pointers would still lead into the
    // first store's values.
    for (std::size_t i = 0; i < samples.size(); ++i)
        store.rows.rows.push_back(store.values.data() + i * static_cast<std::size_t>(dim));
    if (column >= 0) {
        store.words = words;
        store.rows.fitted = WordScoreFit(column, words, store.rows.labels);
    }
    return store;
}

// Overwrites in place, so the row pointers see the new scores. With dim 10 and column 9, row 2 has
// its score at value 29. Without a fitted column or words nothing is changed.
void FillWordScores(CLearnerRowStore& store, const CWordScorer& scorer) {
    const int column = store.rows.fitted ? store.rows.fitted->index : -1;
    if (column < 0 || !store.words) return;
    const std::size_t dim = static_cast<std::size_t>(store.rows.dim);
    for (std::size_t i = 0; i < store.words->size(); ++i)
        store.values[i * dim + static_cast<std::size_t>(column)] =
            WordScoreValue(scorer, (*store.words)[i]);
}
