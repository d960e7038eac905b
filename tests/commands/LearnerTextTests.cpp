/*
 * Checks learners that read the words found in images, from the feature rows to the saved files. A
 * synthetic set makes the words the sole signal; its rows go either to the fold evaluation, which
 * fits the word score itself, or to a direct training with a score fitted beforehand. The fold
 * test changes one input at a time and compares the scores with a base run. The model tests save a
 * learner with its word file, load both, and then damage, remove or lock the files. The last test
 * checks the table of learners on offer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "classifier/LearnerFolds.h"
#include "commands/LearnerInputs.h"
#include "commands/LearnerModel.h"
#include "features/text/WordScorer.h"
#include "sampleset/SampleSet.h"
#include "tests/TempDir.h"

namespace {

// The set below draws from this list and the next by an index from 0 to 2, and from the common
// words by 0 to 3. A shorter list would be read past its end.
const std::vector<std::string> kSpamWords = {"free", "offer", "loan"};
const std::vector<std::string> kNormalWords = {"beach", "dog", "park"};
const std::vector<std::string> kCommonWords = {"the", "and", "photo", "today"};

// Images whose colour, gradient and other text values are all alike: only their words tell
// spam from normal.
struct TextSet {
    LearnerSpec spec;
    std::vector<SampleFeatures> samples;
    std::vector<int> labels;

    // Makes twice `perClass` samples, spam at even and normal at odd positions, so any run of even
    // length that starts at an even position is balanced. An unknown learner name throws at once.
    TextSet(const std::string& learner, int perClass, unsigned seed) {
        std::string error;
        spec = ParseLearner(learner, error).value();
        // The generator's sequence is fixed by the standard and is used without a distribution, so
        // a seed gives the same words on every platform.
        std::mt19937 rng(seed);
        for (int i = 0; i < 2 * perClass; ++i) {
            const bool spam = i % 2 == 0;
            SampleFeatures f;
            // The same value everywhere leaves a learner nothing to split on in these columns.
            for (auto& values : f.values) values.assign(FEATURE_DIM, 0.01);
            // Eight values, as many as the text kind has ahead of its word score.
            f.text.assign(8, 0.5);
            const auto& own = spam ? kSpamWords : kNormalWords;
            // Two words of the image's own class, possibly the same one twice, and a common one.
            // Braces evaluate from left to right, so the order of the three draws is fixed too.
            f.textWords = {own[rng() % 3], own[rng() % 3], kCommonWords[rng() % 4]};
            // Images 0, 7, 14 and so on also carry a word of the other class, so the classes are
            // not perfectly separated.
            if (i % 7 == 0) f.textWords.push_back((spam ? kNormalWords : kSpamWords)[rng() % 3]);
            samples.push_back(f);
            labels.push_back(spam ? 1 : -1);
        }
    }

    // The rows as a comparison builds them: the word score left for each training to fit.
    struct Built {
        // The row pointers lead into this buffer. Moving the struct keeps them valid; a copy would
        // still point into the original's values.
        std::vector<float> values;
        LearnerRows rows;
    };
    Built Rows() const {
        Built built;
        // Shared, because the fit keeps using the words after this function has returned.
        auto words = std::make_shared<RowWords>();
        for (const SampleFeatures& f : samples) {
            AppendLearnerRow(f, spec, built.values);
            words->push_back(f.textWords);
        }
        built.rows.dim = LearnerRowDim(spec);
        // Pointers are taken once all values are appended; taken earlier, they would dangle as
        // soon as the vector grew.
        for (std::size_t i = 0; i < samples.size(); ++i)
            built.rows.rows.push_back(built.values.data() + i * built.rows.dim);
        built.rows.labels = labels;
        // Tells each training which column to fill and from which words and labels. Altered copies
        // of a set therefore pass their altered labels on through here.
        built.rows.fitted = WordScoreFit(WordScoreColumn(spec), words, labels);
        return built;
    }
};

// A learner trained on the set's rows, their word score from `scorer`.
struct Trained {
    // Kept beside the learner because a test scores these same rows again and compares the results
    // with the loaded model's.
    std::vector<float> values;
    std::unique_ptr<CLearner> learner;
};
// The scorer may be null for a learner that does not read text. For the others it must already be
// fitted, since the rows are filled with its scores here.
Trained TrainOn(const TextSet& set, const CWordScorer* scorer) {
    Trained trained;
    for (const SampleFeatures& f : set.samples)
        AppendLearnerRow(f, set.spec, trained.values, scorer);
    const int dim = LearnerRowDim(set.spec);
    std::vector<const float*> rows;
    // The rows lie one after another, so row i starts at i * dim; the vector no longer grows at
    // this point.
    for (std::size_t i = 0; i < set.samples.size(); ++i)
        rows.push_back(&trained.values[i * dim]);
    trained.learner = MakeLearner(set.spec);
    EXPECT_TRUE(trained.learner->Train(static_cast<int>(rows.size()), dim, rows.data(),
                                       set.labels.data()));
    return trained;
}

// The scores come in the order of the test images. The fold index is 0 because the evaluation here
// is given a single fold.
std::vector<double> Scores(const FoldOutcome& outcome, int learner) {
    std::vector<double> scores;
    for (const LearnerVerdict& v : outcome.verdicts[learner][0]) scores.push_back(v.score);
    return scores;
}

}  // namespace

TEST(WordScoreColumn, SitsAtTheEndOfTheTextKind) {
    std::string error;
    const int joint = kFeatureKinds * FEATURE_DIM;
    // A learner without the text kind has no such column, shown by -1.
    EXPECT_EQ(WordScoreColumn(*ParseLearner("svm+layout", error)), -1);
    const LearnerSpec text = *ParseLearner("boost+text+layout", error);
    // Text values follow the joint colour and gradient values: eight of them at joint + 0 to joint
    // + 7, then the word score at joint + 8.
    EXPECT_EQ(WordScoreColumn(text), joint + 8);
    // Nine more columns than without text: the eight values and the word score.
    EXPECT_EQ(LearnerRowDim(text), LearnerRowDim(*ParseLearner("boost+layout", error)) + 9);
}

// Every training fits the word score on its own training rows: the test fold's labels and
// words never shape the verdicts on it, while the training rows' words do.
TEST(WordScoreColumn, IsFittedOnTheTrainingFoldOnly) {
    TempDir dir;
    const TextSet set("svm+text", 30, 7);
    std::string error;
    const std::vector<LearnerSpec> learners = {set.spec, *ParseLearner("boost+text", error)};
    FoldSplit fold;
    // Samples 0 to 47 train and 48 to 59 test, which gives 12 test images, six of each class.
    for (int p = 0; p < 60; ++p) (p >= 48 ? fold.test : fold.train).push_back(p);
    // Builds the rows anew for each variant of the set and keeps them alive until the evaluation
    // returns. Both learners have the same kinds, so one set of rows serves them.
    auto run = [&](const TextSet& s) {
        const TextSet::Built built = s.Rows();
        return EvaluateOnFolds(
            learners, [&](const LearnerSpec&) -> const LearnerRows& { return built.rows; },
            {fold}, {0.05}, dir.path.string(), 2);
    };
    const FoldOutcome base = run(set);
    for (std::size_t l = 0; l < learners.size(); ++l) {
        // The words alone tell the classes apart.
        int correct = 0;
        for (std::size_t t = 0; t < fold.test.size(); ++t)
            correct += base.verdicts[l][0][t].bSpam == (set.labels[fold.test[t]] > 0);
        // Calling everything spam, or nothing, would get 6 of the 12 right; 10 needs the words.
        EXPECT_GE(correct, 10) << learners[l].strName;
        // The threshold must exist here, or the comparison further down could pass on two empty
        // ones.
        ASSERT_TRUE(base.thresholds[l][0][0]) << learners[l].strName;
    }

    TextSet flipped = set;  // the test fold's labels turned round
    // If these labels leaked into the fit, the scores or the threshold would move.
    for (const int p : fold.test) flipped.labels[p] = -flipped.labels[p];
    TextSet reworded = set;  // the first test images say other words
    // Changes samples 48 to 53, using words that no training image has.
    for (int t = 0; t < 6; ++t) reworded.samples[fold.test[t]].textWords = {"lottery", "winner"};
    TextSet misled = set;  // the training images' words swapped between the classes
    for (const int p : fold.train)
        for (std::string& word : misled.samples[p].textWords)
            for (int k = 0; k < 3; ++k) {
                // The else branch keeps a word from being swapped straight back, and later values
                // of k compare it with other words, so each word changes at most once.
                if (word == kSpamWords[k]) word = kNormalWords[k];
                else if (word == kNormalWords[k]) word = kSpamWords[k];
            }
    const FoldOutcome afterFlip = run(flipped), afterReword = run(reworded),
                      afterMislead = run(misled);
    for (int l = 0; l < static_cast<int>(learners.size()); ++l) {
        const std::string& name = learners[l].strName;
        EXPECT_EQ(Scores(afterFlip, l), Scores(base, l)) << name;
        // The threshold is chosen for a share, which is another place where test labels could slip
        // in.
        EXPECT_EQ(afterFlip.thresholds[l][0], base.thresholds[l][0]) << name;
        const std::vector<double> others = Scores(afterReword, l), before = Scores(base, l);
        // The first six scores may change, as those images now say other words. The remaining ones
        // must not, which shows that the words of test images do not feed the fit.
        EXPECT_EQ(std::vector<double>(others.begin() + 6, others.end()),
                  std::vector<double>(before.begin() + 6, before.end()))
            << name;
        // The counterpart to the checks above: with the training words swapped the scores have to
        // move, so the equal results are not those of an evaluation that ignores words.
        EXPECT_NE(Scores(afterMislead, l), before) << name;
    }
}

// A text learner's model comes back with its word scores, giving the same verdicts; without
// them, or with them damaged, it does not come back at all.
TEST(LearnerModel, ATextModelRoundTripsWithItsWords) {
    TempDir dir;
    for (const char* name : {"svm+text", "boost+layout+text"}) {
        TextSet set(name, 20, 3);
        // Words a storage file must keep as they are.
        const std::vector<std::string> odd = {"50%", "don't", "a:b", "#1", "café", "1e5",
                                              "€",   "yes",   "x\"y", "back\\slash"};
        // One odd word each for samples 0, 2, 4 up to 18, all of them spam. Among them are words
        // that YAML could take for a number, a truth value, a comment or a key.
        for (std::size_t i = 0; i < odd.size(); ++i)
            set.samples[2 * i].textWords.push_back(odd[i]);
        std::vector<int> all;
        RowWords words;
        for (std::size_t i = 0; i < set.samples.size(); ++i) {
            all.push_back(static_cast<int>(i));
            words.push_back(set.samples[i].textWords);
        }
        // Fitted on all samples, unlike in the fold test, because the round trip compares files
        // and not the quality of the verdicts.
        const CWordScorer scorer = CWordScorer::Fit(words, set.labels, all);
        // Makes sure that words seen in a single image get a weight; if the fit dropped them, the
        // storage of odd words would go untested.
        ASSERT_TRUE(scorer.Weights().count("café") && scorer.Weights().count("x\"y"));
        const Trained trained = TrainOn(set, &scorer);
        const CLearner& learner = *trained.learner;
        const int dim = LearnerRowDim(set.spec);
        const std::string path = (dir.path / LearnerModelFileName(set.spec)).string();
        std::string error;
        // One call writes both files, and the word file's name is derived from the model's path.
        ASSERT_TRUE(SaveLearnerModel(set.spec, learner, &scorer, path, error)) << error;
        EXPECT_TRUE(std::filesystem::exists(WordScorerFileName(path))) << name;

        const auto loaded = LoadLearnerModel(set.spec, path, error);
        ASSERT_TRUE(loaded && loaded->words) << name << ": " << error;
        EXPECT_EQ(loaded->words->Weights(), scorer.Weights()) << name;
        for (std::size_t i = 0; i < set.samples.size(); ++i) {
            std::vector<float> row;
            // The row is built with the loaded word scores and then scored by the loaded model, so
            // an error in either file would show. The comparison below is exact.
            AppendLearnerRow(set.samples[i], set.spec, row, loaded->words.get());
            EXPECT_EQ(loaded->learner->Score(dim, row.data()).score,
                      learner.Score(dim, &trained.values[i * dim]).score)
                << name;
        }
        // A text learner cannot be saved without its scorer, as such a model could not be loaded
        // again.
        EXPECT_FALSE(SaveLearnerModel(set.spec, learner, nullptr, path, error)) << name;
    }

    // Missing or damaged word files are refused with the reason.
    const TextSet set("svm+text", 10, 4);
    // The smallest useful fit: one spam image saying free, one normal image saying dog, and the
    // rows 0 and 1 to learn from.
    const CWordScorer scorer = CWordScorer::Fit({{"free"}, {"dog"}}, {1, -1}, {0, 1});
    const Trained trained = TrainOn(set, &scorer);
    const std::string path = (dir.path / "Learner_svm+text.yml").string();
    const std::string words = WordScorerFileName(path);
    EXPECT_EQ(words, (dir.path / "Learner_svm+text.words.yml").string());
    std::string error;
    // This model file stays sound through all the cases; each of them replaces the word file
    // alone, so a refusal has to come from there.
    ASSERT_TRUE(SaveLearnerModel(set.spec, *trained.learner, &scorer, path, error)) << error;
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no file
        const char* reason;
    };
    // Apart from the missing and the malformed file, the cases are readable YAML with wrong
    // contents: another learner's name, two words for one weight, no weights, and a word given
    // twice, whose weight would be ambiguous.
    for (const Case& c : {
             Case{"missing", nullptr, "the word scores of learner svm+text are missing"},
             Case{"not YAML", "%YAML:1.0\nwords: [\"free\"\n", "holds no word scores"},
             Case{"another learner", "%YAML:1.0\n---\nlearner: \"boost+text\"\nwords: [ free ]\n"
                                     "weights: [ 1. ]\n",
                  "holds no word scores of learner svm+text"},
             Case{"counts differ", "%YAML:1.0\n---\nlearner: \"svm+text\"\nwords: [ free, dog ]\n"
                                   "weights: [ 1. ]\n",
                  "holds no word scores"},
             Case{"no weights", "%YAML:1.0\n---\nlearner: \"svm+text\"\nwords: [ free ]\n",
                  "holds no word scores"},
             Case{"a word twice", "%YAML:1.0\n---\nlearner: \"svm+text\"\nwords: [ free, free ]\n"
                                  "weights: [ 1., 2. ]\n",
                  "holds no word scores"},
         }) {
        // Takes away the file of the case before, so that nothing is left for the missing one. An
        // absent file is no error here.
        std::filesystem::remove(words);
        // The temporary stream closes at the end of the statement, so the contents are on disk
        // before the load.
        if (c.contents != nullptr) std::ofstream(words) << c.contents;
        error.clear();
        EXPECT_FALSE(LoadLearnerModel(set.spec, path, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
    // Training images without a word make an empty vocabulary, kept as such.
    const CWordScorer none = CWordScorer::Fit({{}, {}}, {1, -1}, {0, 1});
    // Also replaces the damaged word file left by the last case.
    ASSERT_TRUE(SaveLearnerModel(set.spec, *trained.learner, &none, path, error)) << error;
    const auto empty = LoadLearnerModel(set.spec, path, error);
    // An empty vocabulary is a scorer with no weights, which is not the same as having no scorer:
    // the pointer must be set.
    ASSERT_TRUE(empty && empty->words) << error;
    EXPECT_TRUE(empty->words->Weights().empty());
    // A learner without the kind needs no word file.
    const TextSet plain("svm+layout", 10, 4);
    const Trained plainTrained = TrainOn(plain, nullptr);
    const std::string plainPath = (dir.path / "Learner_svm+layout.yml").string();
    ASSERT_TRUE(SaveLearnerModel(plain.spec, *plainTrained.learner, nullptr, plainPath, error))
        << error;
    // The model is written alone, and the load below must not ask for a word file.
    EXPECT_FALSE(std::filesystem::exists(WordScorerFileName(plainPath)));
    EXPECT_TRUE(LoadLearnerModel(plain.spec, plainPath, error)) << error;
}

// A model or word file that may not be written is named as the file that failed, and a word
// file that failed leaves the model unwritten.
TEST(LearnerModel, AFileThatCannotBeWrittenIsNamedItself) {
    TempDir dir;
    const TextSet set("svm+text", 10, 5);
    const CWordScorer scorer = CWordScorer::Fit({{"free"}, {"dog"}}, {1, -1}, {0, 1});
    const Trained trained = TrainOn(set, &scorer);
    const std::string model = (dir.path / LearnerModelFileName(set.spec)).string();
    const std::string words = WordScorerFileName(model);
    // Locks one of the two files in each round while the other is absent, so the failing file is
    // known.
    for (const std::string& readOnly : {words, model}) {
        SCOPED_TRACE(readOnly);
        // Both are removed so that each round starts clean; on POSIX systems deleting a read-only
        // file needs write permission for the folder, not for the file.
        std::filesystem::remove(words);
        std::filesystem::remove(model);
        std::ofstream(readOnly) << "kept";
        // Takes write permission from everyone, the owner included. The superuser is not bound by
        // this, so the test needs an ordinary account.
        std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
        std::string error;
        EXPECT_FALSE(SaveLearnerModel(set.spec, *trained.learner, &scorer, model, error));
        // The whole message is compared, including the system's own text for the refusal, so the
        // path in it must be that of the locked file.
        EXPECT_EQ(error, "cannot write model file " + readOnly + ": Permission denied");
        // The word file has to be written first: a text model left behind without it would be
        // refused when loaded.
        if (readOnly == words) {
            EXPECT_FALSE(std::filesystem::exists(model));
        }
    }
}

// Every learner the window offers parses with the kinds there are, reads text exactly when a
// kind of its name does, and has a base that makes it; the default comes first.
TEST(LearnerTable, EveryOfferedLearnerIsOneThatCanBeMade) {
    ASSERT_FALSE(OfferedLearners().empty());
    EXPECT_EQ(OfferedLearners().front().name, DefaultLearnerName());
    EXPECT_EQ(DefaultCompareLearners(), "trees,trees-sum,boost,svm,boost+layout,svm+layout");
    // An empty forest is enough here, since the learners are made but not asked for a score.
    CTreesLearner::Trees trees;
    for (const OfferedLearner& offered : OfferedLearners()) {
        SCOPED_TRACE(offered.name);
        std::string error;
        const auto spec = ParseLearner(offered.name, error);
        ASSERT_TRUE(spec) << error;
        EXPECT_EQ(spec->ReadsText(), offered.bReadsText);
        EXPECT_FALSE(offered.prompt.empty());
        // The trees are passed to every learner, whether or not its base needs them.
        EXPECT_TRUE(MakeLearner(*spec, {&trees}));
    }
    struct Case {
        const char* name;
        const char* modelFile;
        bool bNeedsTrees;
    };
    // Covers the file name for each base: plain trees have no model file of their own, boost uses
    // xml, and the others yml.
    for (const Case& c : {Case{"trees", "", true}, Case{"trees-sum", "Learner_trees-sum.yml", true},
                          Case{"boost+layout", "Learner_boost+layout.xml", false},
                          Case{"svm+text", "Learner_svm+text.yml", false}}) {
        std::string error;
        const LearnerSpec spec = *ParseLearner(c.name, error);
        EXPECT_EQ(LearnerModelFileName(spec), c.modelFile) << c.name;
        // Without a forest the two tree learners give null instead of a learner, so callers have
        // to supply one for them.
        EXPECT_EQ(MakeLearner(spec) == nullptr, c.bNeedsTrees) << c.name;
    }
}
