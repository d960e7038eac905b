#include "TesseractEngine.h"

#include <dlfcn.h>
#include <time.h>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Tick.h"

namespace {

// The Debian package that ships the data of a language; English is the one we ask for.
std::string LanguagePackage(const std::string& language) {
    return "tesseract-ocr-" + language;
}

// Where the engine looked for the language data, for a message that says so.
std::string SearchedFolder(const COcrSettings& settings) {
    if (!settings.m_strDataPath.empty()) return "the folder " + settings.m_strDataPath;
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    if (prefix != nullptr && *prefix != '\0')
        return std::string("the folder ") + prefix + " (named by TESSDATA_PREFIX)";
    return "the engine's own data folder";
}

// Tesseract parallelises its networks with OpenMP; each worker has an engine of its own, so
// those threads would only compete with ours. OMP_THREAD_LIMIT is read once, when the OpenMP
// runtime is loaded before main, so setting it here would change nothing; allowing no active
// parallel level does: every OpenMP region then runs on the thread that enters it. The call is
// looked up in the runtime that the engine brought in (none when it was built without OpenMP),
// so that we need no OpenMP of our own. OpenCV uses TBB, not OpenMP, and is not affected.
void LimitEngineThreads() {
    static std::once_flag once;
    std::call_once(once, [] {
        using SetLevels = void (*)(int);
        if (auto* setLevels = reinterpret_cast<SetLevels>(
                dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
            setLevels(0);
        setMsgSeverity(L_SEVERITY_NONE);  // Leptonica's complaints about odd boxes on stderr
    });
}

// State the engine's cancel callback reads while it works. The deadline counts the worker's
// processor time, not the clock: on a busy machine the clock would stop images at random, and
// the same file would give other words, and other features, from one run to the next.
struct CCancelState {
    double m_fDeadlineCpuMs = 0;  // 0: none
    const std::atomic<bool>* m_pCancel = nullptr;
    bool m_bTimedOut = false;
};

// Called by the engine between words.
bool CancelCheck(void* state, int /*words*/) {
    auto* cancel = static_cast<CCancelState*>(state);
    if (cancel->m_pCancel != nullptr && cancel->m_pCancel->load()) return true;
    if (cancel->m_fDeadlineCpuMs > 0 && zv::ThreadCpuMs() >= cancel->m_fDeadlineCpuMs) {
        cancel->m_bTimedOut = true;
        return true;
    }
    return false;
}

std::vector<COcrWord> CollectWords(tesseract::TessBaseAPI& api) {
    std::vector<COcrWord> words;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it) return words;
    int line = -1;
    do {
        if (it->Empty(tesseract::RIL_WORD)) continue;
        if (line < 0 || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) ++line;
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!text || text[0] == '\0') continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
        COcrWord word;
        word.m_strText = text.get();
        word.m_box = cv::Rect(left, top, right - left, bottom - top);
        word.m_fConfidence = it->Confidence(tesseract::RIL_WORD);
        word.m_nLine = line;
        words.push_back(std::move(word));
    } while (it->Next(tesseract::RIL_WORD));
    return words;
}

// Initialises an engine quietly. The engine's message file is one setting for the whole
// process: the first engine sets it, before it loads anything, and the engines that workers
// make later, side by side, leave it alone.
bool InitEngine(tesseract::TessBaseAPI& api, const COcrSettings& settings) {
    static std::once_flag quiet;
    std::call_once(quiet, [&api] { api.SetVariable("debug_file", "/dev/null"); });
    const char* dataPath = settings.m_strDataPath.empty() ? nullptr : settings.m_strDataPath.c_str();
    return api.Init(dataPath, settings.m_strLanguage.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
}

}  // namespace

CTesseractEngine::CTesseractEngine() : m_pApi(std::make_unique<tesseract::TessBaseAPI>()) {}

CTesseractEngine::~CTesseractEngine() {
    if (m_pApi) m_pApi->End();
}

std::unique_ptr<CTesseractEngine> CTesseractEngine::Create(const COcrSettings& settings,
                                                           std::string& error) {
    LimitEngineThreads();
    std::unique_ptr<CTesseractEngine> engine(new CTesseractEngine());
    if (!InitEngine(*engine->m_pApi, settings)) {
        error = "Text features are unavailable: the OCR language data '" + settings.m_strLanguage +
                "' cannot be loaded from " + SearchedFolder(settings) +
                "; install the package " + LanguagePackage(settings.m_strLanguage) +
                ", or let TESSDATA_PREFIX name the folder that holds " + settings.m_strLanguage +
                ".traineddata.";
        return nullptr;
    }
    engine->m_strLanguage = settings.m_strLanguage;
    engine->m_pApi->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    // Images carry no usable resolution; a fixed one keeps the engine from guessing and
    // warning about it.
    engine->m_pApi->SetVariable("user_defined_dpi", "96");
    return engine;
}

COcrResult CTesseractEngine::Recognise(const cv::Mat& grey, int deadlineMs,
                                       const std::atomic<bool>* cancel) {
    COcrResult result;
    if (grey.empty() || grey.type() != CV_8UC1) return result;
    CCancelState state;
    state.m_pCancel = cancel;
    if (deadlineMs > 0) state.m_fDeadlineCpuMs = zv::ThreadCpuMs() + deadlineMs;
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &CancelCheck;
    monitor.cancel_this = &state;
    const cv::Mat image = grey.isContinuous() ? grey : grey.clone();
    m_pApi->SetImage(image.data, image.cols, image.rows, 1, static_cast<int>(image.step));
    m_pApi->Recognize(&monitor);
    result.m_bTimedOut = state.m_bTimedOut;
    result.m_words = CollectWords(*m_pApi);
    m_pApi->Clear();
    return result;
}

std::string CTesseractEngine::Signature() const {
    return std::string("tesseract ") + tesseract::TessBaseAPI::Version() + " lang=" +
           m_strLanguage + " oem=lstm psm=sparse dpi=96";
}

bool TextRecognitionAvailable(const COcrSettings& settings, std::string& error) {
    return CTesseractEngine::Create(settings, error) != nullptr;
}
