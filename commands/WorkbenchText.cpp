#include <algorithm>

#include "Workbench.h"
#include "features/text/TesseractEngine.h"
#include "features/text/TextFeatureVector.h"
#include "features/text/TextFeatures.h"
#include "platform/StringFormat.h"
#include "platform/TextCodec.h"
#include "platform/Tick.h"
#include "sampleset/ZorvDoc.h"

// Reading the text of images is a phase of its own in any command; the command's phase and its
// last count come back afterwards.
class CWorkbench::CTextPhase {
  public:
    explicit CTextPhase(CWorkbench& bench)
        : m_bench(bench), m_outer(bench.m_phase), m_outerProgress(bench.m_lastProgress) {
        bench.SetProgressPhase({"Reading image text", "", true});
    }
    ~CTextPhase() {
        m_bench.SetProgressPhase(m_outer);
        if (m_outerProgress.second > 0)
            m_bench.ReportProgress(m_outerProgress.first, m_outerProgress.second);
    }
    CTextPhase(const CTextPhase&) = delete;
    CTextPhase& operator=(const CTextPhase&) = delete;

  private:
    CWorkbench& m_bench;
    ProgressPhase m_outer;
    std::pair<int, int> m_outerProgress;
};

bool CWorkbench::ReadImageText(const std::string& path, COcrResult& words, std::string& error) {
    // A run of its own: neither an earlier stop request nor the last command's count applies.
    m_bStopRequested = false;
    SetProgressPhase({});
    return Guarded("Show Recognised Text", [&] {
        CTextFeatures* reader = TextReader(error);
        if (reader == nullptr) return false;
        CTextSample sample;
        {
            CTextPhase phase(*this);
            ReportProgress(0, 1);
            sample =
                reader->Recogniser().RecogniseFiles({path}, 1, {}, &m_bStopRequested).front();
            if (sample.HasResult()) ReportProgress(1, 1);
        }
        LogOcrCacheFailure();
        if (!sample.HasResult()) {
            error = sample.m_status == TextStatus::kFailed ? sample.m_strReason
                                                           : "stopped while reading the text";
            return false;
        }
        words = std::move(sample.m_result);
        return true;
    });
}

bool CWorkbench::CheckTextKind(std::string& error) {
    if (m_bTextChecked || m_pText) return true;
    COcrSettings settings;
    settings.m_loaderOptions = m_session.settings.loader;
    m_bTextChecked = TextRecognitionAvailable(settings, error);
    return m_bTextChecked;
}

CTextFeatures* CWorkbench::TextReader(std::string& error) {
    // The cache lives in the work folder, which Open Sample Set may have changed since.
    const std::string folder = m_session.workFolder.Path().string();
    if (m_pText && m_strTextWorkDir == folder) return m_pText.get();
    m_pText.reset();
    m_bOcrCacheFailureLogged = false;
    COcrSettings settings;
    settings.m_loaderOptions = m_session.settings.loader;
    m_pText = CTextFeatures::Create(folder, error, settings);
    m_strTextWorkDir = folder;
    return m_pText.get();
}

void CWorkbench::LogOcrCacheFailure() {
    if (!m_pText || m_bOcrCacheFailureLogged) return;
    const std::string reason = m_pText->Recogniser().CacheWriteError();
    if (reason.empty()) return;
    m_bOcrCacheFailureLogged = true;
    // Not a failure of the run: what was read is used, only later runs read it again.
    Log("Cannot write the OCR cache " + m_pText->Recogniser().Cache().Folder().string() + ": " +
        reason + "; the text of these images will be read again in later runs.");
}

bool CWorkbench::ComputeFileText(const std::vector<std::string>& paths,
                                 std::vector<std::vector<double>>& values,
                                 std::vector<std::vector<std::string>>& words,
                                 std::string& error) {
    values.assign(paths.size(), {});
    words.assign(paths.size(), {});
    if (paths.empty()) return true;
    CTextFeatures* reader = TextReader(error);
    if (reader == nullptr) return false;
    std::vector<CTextRow> rows;
    {
        CTextPhase phase(*this);
        rows = reader->Compute(
            paths, m_session.settings.nJobs, [this](int done, int total) { ReportProgress(done, total); },
            &m_bStopRequested);
    }
    LogOcrCacheFailure();
    if (m_bStopRequested) {
        // The images left when the stop came count as done without being read.
        const auto read = std::count_if(rows.begin(), rows.end(),
                                        [](const CTextRow& row) { return row.m_sample.HasResult(); });
        error = zv::StrPrintf("stopped while reading the text in the images, after %d of %d",
                              static_cast<int>(read), static_cast<int>(paths.size()));
        return false;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].m_sample.HasResult()) continue;
        values[i].assign(rows[i].m_values.begin(), rows[i].m_values.end());
        words[i] = rows[i].m_scoring;
    }
    return true;
}

bool CWorkbench::EnsureTextFeatures(const LearnerSpec& spec, const std::vector<int>& samples,
                                    std::string& error) {
    if (!spec.ReadsText()) return true;
    CSampleSet& set = m_doc.m_sampleSet;
    // The text goes beside the other features of the same decode: a sample decoded again later
    // would drop it.
    set.EnsureFeatures(samples);
    std::vector<int> missing;
    std::vector<std::string> paths;
    for (const int s : samples) {
        if (!set.IsLoaded(s)) continue;
        const SampleFeatures& f = set.FeaturesOf(s);
        if (!f.text.empty()) continue;
        missing.push_back(s);
        paths.push_back(zv::PathToNarrow(set.GetFilePath(s)));
    }
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::string>> words;
    const std::uint32_t start = zv::GetTickMs();
    if (!ComputeFileText(paths, values, words, error)) return false;
    // The reading can take longer than the step it serves: it gets a line and time of its own.
    if (!paths.empty())
        Log(zv::StrPrintf("Read the text in %d images in %7.3f seconds",
                          static_cast<int>(paths.size()), zv::TickSeconds(start, zv::GetTickMs())));
    for (std::size_t i = 0; i < missing.size(); ++i) {
        SampleFeatures& features = set.m_sampleFeatures[static_cast<std::size_t>(missing[i])];
        // A file the engine could not read counts as one without text, as its zeros say.
        features.text = values[i].empty()
                            ? std::vector<double>(static_cast<std::size_t>(kTextFeatureDim), 0.0)
                            : values[i];
        features.textWords = std::move(words[i]);
    }
    return true;
}
