#pragma once
#include <memory>
#include <string>

#include "features/text/OcrEngine.h"
#include "features/text/OcrSettings.h"

namespace tesseract {
class TessBaseAPI;
}

// The Tesseract reader: LSTM engine, sparse-text page mode, no threads of its own.
class CTesseractEngine : public COcrEngine {
  public:
    ~CTesseractEngine() override;
    CTesseractEngine(const CTesseractEngine&) = delete;
    CTesseractEngine& operator=(const CTesseractEngine&) = delete;

    // A ready engine, or null with `error` saying why (missing language data names the package
    // that ships it).
    static std::unique_ptr<CTesseractEngine> Create(const COcrSettings& settings,
                                                    std::string& error);

    COcrResult Recognise(const cv::Mat& grey, int deadlineMs,
                         const std::atomic<bool>* cancel) override;
    std::string Signature() const override;

  private:
    CTesseractEngine();
    std::unique_ptr<tesseract::TessBaseAPI> m_pApi;
    std::string m_strLanguage;
};

// Whether the language data can be loaded; when not, `error` says what to install.
bool TextRecognitionAvailable(const COcrSettings& settings, std::string& error);
