#include <filesystem>
#include <system_error>

#include "Workbench.h"
#include "features/text/TesseractEngine.h"
#include "features/text/TextFeatureVector.h"
#include "features/text/TextFeatures.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"

namespace {

std::string CurrentFolder() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    return ec ? std::string(".") : folder.string();
}

}  // namespace

bool CWorkbench::CheckTextKind(std::string& error) {
    if (m_bTextChecked || m_pText) return true;
    COcrSettings settings;
    settings.m_loaderOptions = m_loaderOptions;
    m_bTextChecked = TextRecognitionAvailable(settings, error);
    return m_bTextChecked;
}

CTextFeatures* CWorkbench::TextReader(std::string& error) {
    // The cache lives in the work folder, which Open Sample Set may have changed since.
    const std::string folder = CurrentFolder();
    if (m_pText && m_strTextWorkDir == folder) return m_pText.get();
    m_pText.reset();
    COcrSettings settings;
    settings.m_loaderOptions = m_loaderOptions;
    m_pText = CTextFeatures::Create(folder, error, settings);
    m_strTextWorkDir = folder;
    return m_pText.get();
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
    const std::vector<CTextRow> rows = reader->Compute(
        paths, m_nJobs, [this](int done, int total) { ReportProgress(done, total); },
        &m_bStopRequested);
    if (m_bStopRequested) {
        error = "stopped while reading the text in the images";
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
    if (!spec.HasKind("text")) return true;
    CSampleSet& set = m_doc.m_sampleSet;
    // The text goes beside the other features of the same decode: a sample decoded again later
    // would drop it.
    set.EnsureFeatures(samples);
    std::vector<int> missing;
    std::vector<std::string> paths;
    for (const int s : samples) {
        if (!set.IsLoaded(s)) continue;
        const SampleFeatures& f = set.m_sampleFeatures[static_cast<std::size_t>(s)];
        if (!f.text.empty()) continue;
        missing.push_back(s);
        paths.push_back(zv::PathToNarrow(set.GetFilePath(s)));
    }
    std::vector<std::vector<double>> values;
    std::vector<std::vector<std::string>> words;
    if (!ComputeFileText(paths, values, words, error)) return false;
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
