/*
 * Runs the two feature extraction commands, each through a short method that hands its Run
 * counterpart to Guarded under the command's name. The first turns the training images of the
 * sample set into feature vectors, reports those that dropped out and writes the feature files.
 * The second computes two histograms of the current image and shows them. Both give up with false
 * when BeginCommand refuses.
 */
#include "Workbench.h"
#include "features/HistogramDisplay.h"
#include "features/IntegralHist.h"
#include "outputlog/OutputLog.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "sampleset/ZorvDoc.h"

bool CWorkbench::ExtractTrainFeature() {
    return Guarded("Extract Train Feature", [this] { return RunExtractTrainFeature(); });
}

bool CWorkbench::RunExtractTrainFeature() {
    if (!BeginCommand(Command::kExtractTrainFeature)) return false;
    CSampleSet& set = m_doc.m_sampleSet;
    const int n = static_cast<int>(set.TrainIndices().size());
    Log(zv::StrPrintf("Extrac all feature vectors from training set: %4d images.", n));
    Log("Please wait for a few seconds ......");
    const std::uint32_t start = zv::GetTickMs();
    set.ExtractTrainingFeatures(m_progress);
    const double seconds = zv::TickSeconds(start, zv::GetTickMs());
    Log(zv::StrPrintf(
        "Extrac all feature vectors from training set: %4d images for %7.3lf seconds.", n,
        seconds));
    // Training images that ended up without features: 200 indices and 197 feature samples give 3
    // skipped. The difference means something only after the extraction above has run.
    const int skipped = n - static_cast<int>(set.FeatureSamples().size());
    if (skipped > 0) {
        Log(skipped == 1 ? std::string("1 training image could not be loaded and was skipped.")
                         : zv::StrPrintf("%d training images could not be loaded and were skipped.",
                                         skipped));
        for (const int s : set.TrainIndices())
            if (!set.IsLoaded(s))
                m_missingSamples.push_back(
                    {zv::PathToNarrow(set.GetFileName(s)), "could not be read again; left out"});
    }
    set.WriteTrainFeatureFiles();
    LogWriteFailures();
    // Skipped images do not hold this back; the command succeeds with the samples that remain.
    m_session.flags.m_bTrainFeaturesReady = true;
    return true;
}

bool CWorkbench::ExtractFeature() {
    return Guarded("Extract Feature", [this] { return RunExtractFeature(); });
}

bool CWorkbench::RunExtractFeature() {
    if (!BeginCommand(Command::kExtractFeature)) return false;
    CSampleSet& set = m_doc.m_sampleSet;
    const cv::Mat& image = set.GetCurrentImage();
    // Having no current image counts as success with nothing done, not as a failed command.
    if (image.empty()) return true;
    Log(zv::StrPrintf("Extrac feature vectors of current image: #%4d", set.m_nCurrentImage));

    struct Kind {
        CIntegralHist* hist;
        const char* title;
        // Used as a format string, so it must take an int and then a double: the dimension and the
        // seconds.
        const char* line;
    };
    const Kind kinds[] = {
        {set.m_pColorHist.get(), "Color Histogram",
         "Extract Color Feature     : %4d-D for %5.3lf seconds"},
        {set.m_pEdgeHist.get(), "Gradient Histogram",
         "Extract Gradient Feature : %4d-D for %5.3lf seconds"},
    };
    for (const Kind& kind : kinds) {
        const std::uint32_t start = zv::GetTickMs();
        if (kind.hist) {
            ComputeImageHistogram(*kind.hist, image);
            // Showing the histogram falls inside the time that is logged below.
            ShowHistogram(*kind.hist, kind.title, m_pHistogramWindow, &m_writeFailures,
                          &m_session.workFolder);
        }
        LogWriteFailures();
        Log(zv::StrPrintf(kind.line, FEATURE_DIM, zv::TickSeconds(start, zv::GetTickMs())));
    }
    return true;
}
