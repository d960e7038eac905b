#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "features/text/OcrCache.h"
#include "features/text/OcrEngine.h"
#include "features/text/OcrSettings.h"

// Makes one engine, or null with `error` set; called once per worker thread.
using OcrEngineFactory = std::function<std::unique_ptr<COcrEngine>(std::string& error)>;

// Called after each image with the count done and the total; calls come from worker threads
// but never two at once.
using TextProgress = std::function<void(int done, int total)>;

enum class TextStatus {
    kRead,       // the engine read it now (m_result valid, possibly timed out)
    kCached,     // taken from the cache (m_result valid)
    kFailed,     // the file could not be read or decoded (m_strReason)
    kCancelled,  // not read: the batch was cancelled
};

struct CTextSample {
    TextStatus m_status = TextStatus::kCancelled;
    std::string m_strReason;
    COcrResult m_result;
    double m_fEngineMs = 0;     // wall time in the engine (0 from the cache)
    double m_fEngineCpuMs = 0;  // the worker thread's processor time in the engine

    bool HasResult() const { return m_status == TextStatus::kRead || m_status == TextStatus::kCached; }
};

// Reads the text of image files through the cache: a file whose content and engine signature
// were read before costs no engine call. One engine per worker thread, made on first use and
// kept for later batches; one batch at a time.
class CTextRecogniser {
  public:
    // Null with `error` when the first engine cannot be made (missing language data, say).
    static std::unique_ptr<CTextRecogniser> Create(const COcrSettings& settings,
                                                   const std::filesystem::path& workDir,
                                                   OcrEngineFactory factory, std::string& error);

    // One result per path, in order. Stops handing out images once `cancel` is raised; an image
    // being read then stops too and comes back as kCancelled, and nothing is cached for it.
    std::vector<CTextSample> RecogniseFiles(const std::vector<std::string>& paths, int jobs,
                                            const TextProgress& progress = {},
                                            const std::atomic<bool>* cancel = nullptr);
    CTextSample RecogniseFile(const std::string& path);

    const COcrCache& Cache() const { return m_cache; }
    // The first reason an entry could not be written, if one could not.
    std::string CacheWriteError() const;

  private:
    CTextRecogniser(COcrSettings settings, std::unique_ptr<COcrEngine> first,
                    const std::filesystem::path& workDir, OcrEngineFactory factory);
    CTextSample Recognise(const std::string& path, int worker, const std::atomic<bool>* cancel);

    COcrSettings m_settings;
    OcrEngineFactory m_factory;
    std::vector<std::unique_ptr<COcrEngine>> m_engines;  // by worker
    COcrCache m_cache;
    mutable std::mutex m_mutex;  // guards m_strCacheWriteError
    std::string m_strCacheWriteError;
};

// The grey image handed to the engine: longer side at most `maxSide`, shrunk by pixel areas,
// with single-pixel patterns smoothed away.
cv::Mat PrepareForReading(const cv::Mat& bgr, int maxSide);
