// Test All Samples on about half of 1,000 zorvane-samples JPEGs, per image, next to decoding and
// extracting both features of the same images; and Train Classifier on the rest. The tree
// walks should add little to decode + features.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>

#include "bench/BenchSupport.h"
#include "commands/Workbench.h"
#include "evaluation/TestSetEvaluation.h"
#include "evaluation/TrainClassifiers.h"
#include "features/FeatureVector.h"
#include "features/IntegralHist.h"
#include "outputlog/OutputLog.h"
#include "platform/ImageLoader.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"

namespace {

// Filled by BM_Pipeline and printed by main once the benchmarks have run. The times are seconds
// per test image, except train, which is the whole training.
struct Results {
    double decodeFeatures = 0, testAll = 0, train = 0, walk = 0;
    int tested = 0, trained = 0, correct = 0;
} g;

// Calls work three times in all and returns the shortest time in seconds, so work must give the
// same result when repeated.
template <typename F>
double Fastest(F&& work) {
    double best = zv::bench::Seconds(work);
    for (int i = 0; i < 2; ++i) best = std::min(best, zv::bench::Seconds(work));
    return best;
}

// Loads the folder, splits it 50/50 and trains, in a fresh work folder.
struct Pipeline {
    CZorvDoc doc;
    COutputLog log;
    // Declared after doc and log because it is constructed from both: members are initialised in
    // declaration order and destroyed in reverse.
    CWorkbench workbench{doc, log};

    Pipeline() {
        const auto folder = zv::bench::SampleFolder("zorvane-bench-samples-1000", 1000);
        const auto work = std::filesystem::temp_directory_path() / "zorvane-bench-classify-work";
        // Starting from an empty work folder keeps files of an earlier run out of this one.
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        std::string error;
        workbench.SetWorkFolder(work.string(), error);
        log.SetCapacity(100);
        workbench.ChooseSampleFolder(folder, "*.jpg");
        workbench.LoadSampleSet();
        workbench.CreateTrainingSet();
        // Done here so that the training time taken in BM_Pipeline leaves out feature extraction.
        doc.m_sampleSet.ExtractTrainingFeatures();
    }
};

void BM_Pipeline(benchmark::State& state) {
    for (auto _ : state) {
        Pipeline p;
        CSampleSet& set = p.doc.m_sampleSet;
        g.trained = static_cast<int>(set.m_featureSamples.size());
        // Training has to come before the walks below, which call Predict on the set's trees.
        g.train = zv::bench::Seconds([&] { TrainClassifiers(set); });

        // Decode + features of the testing images, as the classification needs them. Each
        // pass is run three times and the fastest kept, so that page cache and clock noise
        // do not decide the comparison.
        std::vector<std::array<float, FEATURE_DIM>> vectors[kFeatureKinds];
        g.decodeFeatures =
            Fastest([&] {
                // Fastest runs this block three times. Without the clear, 500 test images would
                // leave 1,500 vectors per feature, and the walk time, divided by 500, would come
                // out three times too high.
                for (auto& v : vectors) v.clear();
                for (const int s : set.m_testIndices) {
                    const cv::Mat image = zv::LoadColorImage(zv::ToNarrow(set.GetFilePath(s)), {});
                    // The order must follow the FeatureKind values: k picks the histogram here, is
                    // cast to the kind below, and later picks the tree.
                    CIntegralHist* hists[kFeatureKinds] = {set.m_pColorHist.get(),
                                                           set.m_pEdgeHist.get()};
                    for (int k = 0; k < kFeatureKinds; ++k) {
                        vectors[k].emplace_back();
                        MakeFeatureVector(hists[k]->m_nBinCount, static_cast<FeatureKind>(k),
                                          ComputeImageHistogram(*hists[k], image),
                                          vectors[k].back().data());
                    }
                }
            }) /
            set.m_testIndices.size();

        // The tree walks alone, on those vectors.
        g.walk = zv::bench::Seconds([&] {
                     for (std::size_t i = 0; i < vectors[0].size(); ++i)
                         for (int k = 0; k < kFeatureKinds; ++k) {
                             float pos = 0, neg = 0;
                             set.m_trees[k].Predict(1, FEATURE_DIM, vectors[k][i].data(), pos, neg,
                                                    false);
                             // Keeps the compiler from dropping a walk whose result is otherwise
                             // unused.
                             benchmark::DoNotOptimize(pos);
                         }
                 }) /
                 set.m_testIndices.size();

        TestCounts counts;
        g.testAll = Fastest([&] { EvaluateTestSet(set, counts); }) / set.m_testIndices.size();
        g.tested = counts.all.Tested();
        g.correct = counts.all.Correct();
        // The manual time is the test time of one image, so generating, loading and training stay
        // out of the reported figure.
        state.SetIterationTime(g.testAll);
    }
    state.counters["test_ms_per_image"] = g.testAll * 1e3;
    state.counters["decode_features_ms"] = g.decodeFeatures * 1e3;
    state.counters["walk_ms"] = g.walk * 1e3;
    state.counters["train_s"] = g.train;
}

// One iteration is enough, as each builds and trains a whole pipeline and the passes repeat
// themselves inside it.
BENCHMARK(BM_Pipeline)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Train Classifier on %d images: %.3f s\n", g.trained, g.train);
    std::printf("Test All Samples: %.2f ms per image (%d images, accuracy %.3f)\n", g.testAll * 1e3,
                g.tested, g.tested ? static_cast<double>(g.correct) / g.tested : 0.0);
    std::printf("decode + features: %.2f ms per image; both tree walks: %.3f ms per image\n",
                g.decodeFeatures * 1e3, g.walk * 1e3);
    // With 10 ms for decode + features and 10.5 ms for the test, the first ratio prints as 1.050:
    // the nearer to 1, the less classification adds.
    std::printf(
        "Test All Samples / (decode + features) = %.3f; walks / (decode + features) = %.3f\n",
        g.testAll / g.decodeFeatures, g.walk / g.decodeFeatures);
    return 0;
}
