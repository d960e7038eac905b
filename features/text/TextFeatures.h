#pragma once
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/text/TextRecogniser.h"
#include "features/text/TextTokens.h"

// The text of one image as a learner and the window want it.
struct CTextRow {
    CTextSample m_sample;                // status, the words with boxes, engine time
    std::vector<float> m_values;         // kTextFeatureDim values; zeros when not read
    std::vector<std::string> m_scoring;  // ScoringWords, for a CWordScorer
};

// The text feature kind: image files in, fixed-length rows out, read through the cache in the
// work folder. Made only when the kind is asked for, so that without it no engine is loaded
// and no cache folder appears.
class CTextFeatures {
  public:
    // With the Tesseract engine and the shipped token list. Null with `error` when the
    // language data or the token list is missing.
    static std::unique_ptr<CTextFeatures> Create(const std::filesystem::path& workDir,
                                                 std::string& error,
                                                 const COcrSettings& settings = {});

    CTextFeatures(std::unique_ptr<CTextRecogniser> recogniser, CTextTokens tokens);

    // One row per path, in order, on `jobs` threads (0: one per core); see
    // CTextRecogniser::RecogniseFiles for progress and cancel.
    std::vector<CTextRow> Compute(const std::vector<std::string>& paths, int jobs,
                                  const TextProgress& progress = {},
                                  const std::atomic<bool>* cancel = nullptr);

    CTextRow Row(CTextSample sample) const;
    CTextRecogniser& Recogniser() { return *m_pRecogniser; }
    const CTextTokens& Tokens() const { return m_tokens; }

  private:
    std::unique_ptr<CTextRecogniser> m_pRecogniser;
    CTextTokens m_tokens;
};
