#include "classifier/LearnerFolds.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <opencv2/core.hpp>

#include "classifier/TreesLearner.h"
#include "platform/ParallelJobs.h"

namespace {

// One training and the scoring of its target rows.
struct Job {
    int family = 0;
    int fold = 0;
    int inner = -1;  // -1: the fold's own training; else that inner fold
    std::vector<int> train;
    std::vector<int> target;
    // Per learner of the family, the verdicts on the target rows.
    std::vector<std::vector<LearnerVerdict>> verdicts;
    bool bTrained = false;
    bool bRan = false;  // false when a stop came first
    double seconds = 0.0;
};

Job MakeJob(int family, int fold, int inner, std::vector<int> train, std::vector<int> target) {
    Job job;
    job.family = family;
    job.fold = fold;
    job.inner = inner;
    job.train = std::move(train);
    job.target = std::move(target);
    return job;
}

// Learners of one training: the first is trained, the others decide from its model (the two
// trees' rules from the same trees, or a learner named twice).
struct Family {
    LearnerSpec spec;              // the one that is trained
    std::vector<int> members;      // indices into the learner list
};

std::vector<int> Pick(const std::vector<int>& from, const std::vector<int>& positions) {
    std::vector<int> picked;
    picked.reserve(positions.size());
    for (const int p : positions) picked.push_back(from[p]);
    return picked;
}

// The job's own copies of its training and target rows, with the fitted column filled from a
// fit on its training positions; the shared rows are left as they are for the other jobs.
class CJobRows {
  public:
    CJobRows(const LearnerRows& data, const Job& job) : m_rows(data.rows) {
        if (!data.fitted || !data.fitted->fit || data.fitted->index < 0 ||
            data.fitted->index >= data.dim)
            return;
        const std::function<float(int)> value = data.fitted->fit(job.train);
        const std::size_t dim = static_cast<std::size_t>(data.dim);
        m_values.resize((job.train.size() + job.target.size()) * dim);
        std::size_t at = 0;
        for (const std::vector<int>* positions : {&job.train, &job.target})
            for (const int p : *positions) {
                float* row = m_values.data() + at * dim;
                std::copy(data.rows[p], data.rows[p] + dim, row);
                row[data.fitted->index] = value(p);
                m_rows[p] = row;
                ++at;
            }
    }
    const float* Row(int position) const { return m_rows[position]; }

  private:
    std::vector<const float*> m_rows;
    std::vector<float> m_values;
};

void RunJob(Job& job, const Family& family, const std::vector<LearnerSpec>& learners,
            const LearnerRows& data, const std::string& prefix) {
    const auto start = std::chrono::steady_clock::now();
    const CJobRows jobRows(data, job);
    std::vector<const float*> rows;
    std::vector<int> labels;
    for (const int p : job.train) {
        rows.push_back(jobRows.Row(p));
        labels.push_back(data.labels[p]);
    }
    // Scratch trees for the learners that work on trees; the others ignore them.
    CTreesLearner::Trees trees;
    CTreesLearner::NameTrees(trees, prefix);
    const LearnerContext context{&trees, 1};
    std::unique_ptr<CLearner> learner = MakeLearner(family.spec, context);
    job.bTrained = learner->Train(static_cast<int>(rows.size()), data.dim, rows.data(),
                                  labels.data());
    // Each member decides through its own learner on the model just trained.
    std::vector<std::unique_ptr<CLearner>> others;
    std::vector<const CLearner*> scorers;
    for (const int m : family.members) {
        if (learners[m].strName == family.spec.strName) {
            scorers.push_back(learner.get());
            continue;
        }
        others.push_back(MakeLearner(learners[m], context));
        scorers.push_back(others.back().get());
    }
    job.verdicts.assign(family.members.size(), {});
    for (const int p : job.target)
        for (std::size_t m = 0; m < scorers.size(); ++m)
            job.verdicts[m].push_back(scorers[m]->Score(data.dim, jobRows.Row(p)));
    job.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

std::vector<FoldSplit> InnerFolds(const std::vector<int>& labels, int folds) {
    std::vector<FoldSplit> splits(static_cast<std::size_t>(std::max(folds, 1)));
    std::map<int, int> seen;
    for (int p = 0; p < static_cast<int>(labels.size()); ++p) {
        const int fold = seen[labels[p]]++ % static_cast<int>(splits.size());
        for (int f = 0; f < static_cast<int>(splits.size()); ++f)
            (f == fold ? splits[f].test : splits[f].train).push_back(p);
    }
    return splits;
}

std::optional<double> ChooseThreshold(const std::vector<double>& scores,
                                      const std::vector<int>& labels, double maxFalseBlock) {
    std::vector<double> normal;
    for (std::size_t i = 0; i < scores.size() && i < labels.size(); ++i)
        if (labels[i] < 0) normal.push_back(scores[i]);
    if (normal.empty()) return std::nullopt;
    std::sort(normal.begin(), normal.end(), std::greater<>());
    const auto allowed = static_cast<std::size_t>(
        std::floor(std::max(0.0, maxFalseBlock) * static_cast<double>(normal.size()) + 1e-9));
    if (allowed >= normal.size()) return normal.back() - 1.0;  // every normal may be blocked
    // Blocking above the (allowed+1)-th highest normal score blocks at most `allowed` of them.
    return normal[allowed];
}

FoldOutcome EvaluateOnFolds(const std::vector<LearnerSpec>& learners,
                            const std::function<const LearnerRows&(const LearnerSpec&)>& rowsOf,
                            const std::vector<FoldSplit>& folds, const std::vector<double>& rates,
                            const std::string& scratch, int jobs,
                            const FoldRunControl& control) {
    // Node files with no folder before their names would land wherever the process stands.
    if (scratch.empty()) throw std::invalid_argument("no scratch folder for the folds' files");
    std::vector<Family> families;
    for (std::size_t l = 0; l < learners.size(); ++l) {
        const std::string key = TrainingKey(learners[l]);
        auto it = std::find_if(families.begin(), families.end(),
                               [&](const Family& f) { return TrainingKey(f.spec) == key; });
        if (it == families.end()) {
            families.push_back({learners[l], {}});
            it = families.end() - 1;
        }
        it->members.push_back(static_cast<int>(l));
    }

    std::vector<Job> work;
    for (std::size_t fam = 0; fam < families.size(); ++fam) {
        const LearnerRows& data = rowsOf(families[fam].spec);
        for (std::size_t f = 0; f < folds.size(); ++f) {
            work.push_back(MakeJob(static_cast<int>(fam), static_cast<int>(f), -1,
                                   folds[f].train, folds[f].test));
            if (rates.empty()) continue;
            // Every training row scored by an inner model that did not see it: a threshold
            // read off one half's normal rows rests on a handful of them and swings from fold
            // to fold.
            const std::vector<FoldSplit> inner = InnerFolds(Pick(data.labels, folds[f].train));
            for (std::size_t i = 0; i < inner.size(); ++i)
                work.push_back(MakeJob(static_cast<int>(fam), static_cast<int>(f),
                                       static_cast<int>(i), Pick(folds[f].train, inner[i].train),
                                       Pick(folds[f].train, inner[i].test)));
        }
    }
    // The longest trainings first, so that the last ones to finish are short.
    std::vector<int> order(work.size());
    for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<int>(j);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return work[a].train.size() * families[work[a].family].spec.pBase->cost >
               work[b].train.size() * families[work[b].family].spec.pBase->cost;
    });
    std::mutex progressMutex;
    int done = 0;
    const int total = static_cast<int>(work.size());
    if (control.progress) control.progress(0, total);
    zv::ParallelFor(total, jobs, [&](int k, int) {
        if (control.stop != nullptr && control.stop->load()) return;
        Job& job = work[order[k]];
        const Family& family = families[job.family];
        RunJob(job, family, learners, rowsOf(family.spec),
               scratch + "/job" + std::to_string(order[k]) + "_");
        const std::lock_guard<std::mutex> lock(progressMutex);
        job.bRan = true;
        ++done;
        if (control.progress) control.progress(done, total);
    });

    FoldOutcome out;
    out.trainingsDone = done;
    out.trainingsTotal = total;
    out.bStopped = done < total;
    const std::size_t n = learners.size(), nf = folds.size();
    out.verdicts.assign(n, std::vector<std::vector<LearnerVerdict>>(nf));
    out.thresholds.assign(n, std::vector<std::vector<std::optional<double>>>(
                                 nf, std::vector<std::optional<double>>(rates.size())));
    out.seconds.assign(n, 0.0);
    out.trained.assign(n, std::vector<bool>(nf, false));
    // Out-of-fold scores of each fold's training rows, per learner.
    std::vector<std::vector<std::vector<double>>> innerScores(
        n, std::vector<std::vector<double>>(nf));
    std::vector<std::vector<std::vector<int>>> innerLabels(n, std::vector<std::vector<int>>(nf));
    // A model that did not train scores by its default: no threshold may come from it.
    std::vector<std::vector<bool>> innerUntrained(n, std::vector<bool>(nf, false));
    for (const Job& job : work) {
        if (!job.bRan) continue;
        const Family& family = families[job.family];
        const LearnerRows& data = rowsOf(family.spec);
        for (std::size_t m = 0; m < family.members.size(); ++m) {
            const int l = family.members[m];
            out.seconds[l] += job.seconds;
            if (job.inner < 0) {
                out.verdicts[l][job.fold] = job.verdicts[m];
                out.trained[l][job.fold] = job.bTrained;
                continue;
            }
            if (!job.bTrained) innerUntrained[l][job.fold] = true;
            for (std::size_t t = 0; t < job.target.size(); ++t) {
                innerScores[l][job.fold].push_back(job.verdicts[m][t].score);
                innerLabels[l][job.fold].push_back(data.labels[job.target[t]]);
            }
        }
    }
    for (std::size_t l = 0; l < n; ++l)
        for (std::size_t f = 0; f < nf; ++f)
            for (std::size_t r = 0; r < rates.size() && !innerUntrained[l][f]; ++r)
                out.thresholds[l][f][r] =
                    ChooseThreshold(innerScores[l][f], innerLabels[l][f], rates[r]);
    return out;
}
