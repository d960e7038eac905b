/*
 * Joins the recogniser, the token list and the feature vector into one row for each image. Create
 * builds the parts or says why it cannot, and Compute sends the paths through the recogniser and
 * hands each sample to Row. Rows keep the order of the samples, and an image without a result
 * still gets one.
 */
#include "TextFeatures.h"

#include "features/text/TesseractEngine.h"
#include "features/text/TextFeatureVector.h"

namespace fs = std::filesystem;

std::unique_ptr<CTextFeatures> CTextFeatures::Create(const fs::path& workDir, std::string& error,
                                                     const COcrSettings& settings) {
    // The settings are captured by copy because the recogniser keeps the factory and calls it for
    // later workers, when the caller's object may be gone.
    OcrEngineFactory factory = [settings](std::string& why) -> std::unique_ptr<COcrEngine> {
        return CTesseractEngine::Create(settings, why);
    };
    std::unique_ptr<CTextRecogniser> recogniser =
        CTextRecogniser::Create(settings, workDir, std::move(factory), error);
    if (!recogniser) return nullptr;
    const fs::path tokenFile = FindTextTokenFile();
    std::optional<CTextTokens> tokens;
    if (!tokenFile.empty()) tokens = CTextTokens::Load(tokenFile);
    if (!tokens) {
        error = std::string("Text features are unavailable: the token list ") +
                kTextTokenFileName + " was not found beside the program.";
        return nullptr;
    }
    return std::make_unique<CTextFeatures>(std::move(recogniser), std::move(*tokens));
}

CTextFeatures::CTextFeatures(std::unique_ptr<CTextRecogniser> recogniser, CTextTokens tokens)
    : m_pRecogniser(std::move(recogniser)), m_tokens(std::move(tokens)) {}

std::vector<CTextRow> CTextFeatures::Compute(const std::vector<std::string>& paths, int jobs,
                                             const TextProgress& progress,
                                             const std::atomic<bool>* cancel) {
    std::vector<CTextSample> samples = m_pRecogniser->RecogniseFiles(paths, jobs, progress, cancel);
    std::vector<CTextRow> rows;
    rows.reserve(samples.size());
    for (CTextSample& sample : samples) rows.push_back(Row(std::move(sample)));
    return rows;
}

CTextRow CTextFeatures::Row(CTextSample sample) const {
    CTextRow row;
    if (sample.HasResult()) {
        row.m_values = MakeTextFeatureVector(sample.m_result, m_tokens);
        row.m_scoring = ScoringWords(sample.m_result);
    } else {
        // An image read in time but without words gives the same zeros, so the sample's status has
        // to tell the two apart.
        row.m_values.assign(kTextFeatureDim, 0.0f);
    }
    // The sample is moved last, since both calls above still read its result.
    row.m_sample = std::move(sample);
    return row;
}
