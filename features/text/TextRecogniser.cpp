/*
 * Reads the text of image files on several threads, asking a cache keyed by file content before it
 * decodes an image or runs an engine. RecogniseFiles gives each worker its own engine slot and
 * each path its own result slot, so these need no lock; the progress count and the first cache
 * write error are shared and guarded. Recognise takes one file through bytes, hash, cache,
 * decoding, engine and store, and leaves at the first step that settles the outcome.
 */
#include "TextRecogniser.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <string_view>

#include "features/text/Fnv1a.h"
#include "platform/Tick.h"
#include "platform/ImageFit.h"
#include "platform/ImageLoader.h"
#include "platform/ParallelJobs.h"

namespace fs = std::filesystem;

namespace {

// Whatever changes the words read from the same bytes belongs in this string, or entries made
// under other settings would be taken as current. A change to PrepareForReading therefore needs a
// new "prep" part.
std::string FullSignature(const COcrEngine& engine, const COcrSettings& settings) {
    return engine.Signature() + " prep=blur3 maxside=" + std::to_string(settings.m_nMaxSide) +
           " cpu-deadline=" + std::to_string(settings.m_nDeadlineMs);
}

}  // namespace

cv::Mat PrepareForReading(const cv::Mat& bgr, int maxSide) {
    cv::Mat grey;
    if (bgr.channels() == 3)
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    else
        grey = bgr;
    cv::Mat shrunk = zv::ShrinkToFit(grey, maxSide);
    // Spam breaks up flat backgrounds with patterns of single-pixel dots; the engine's own
    // thresholding then sees the dots rather than the letters and reads nothing. A 3 x 3 blur
    // smooths them away and keeps letters of any readable size.
    cv::GaussianBlur(shrunk, shrunk, cv::Size(3, 3), 0);
    return shrunk;
}

std::unique_ptr<CTextRecogniser> CTextRecogniser::Create(const COcrSettings& settings,
                                                         const fs::path& workDir,
                                                         OcrEngineFactory factory,
                                                         std::string& error) {
    // The first engine is made at once, not on first use: its signature is needed for the cache,
    // and missing language data shows before any image is read.
    std::unique_ptr<COcrEngine> first = factory(error);
    if (!first) return nullptr;
    return std::unique_ptr<CTextRecogniser>(
        new CTextRecogniser(settings, std::move(first), workDir, std::move(factory)));
}

// The initialisers depend on order: the cache is set up from m_settings, which is declared before
// it, and from *first, which is moved into m_engines only in the body.
CTextRecogniser::CTextRecogniser(COcrSettings settings, std::unique_ptr<COcrEngine> first,
                                 const fs::path& workDir, OcrEngineFactory factory)
    : m_settings(std::move(settings)),
      m_factory(std::move(factory)),
      m_cache(workDir / kOcrCacheFolder, FullSignature(*first, m_settings),
              m_settings.m_nMaxSide) {
    m_engines.push_back(std::move(first));
}

std::vector<CTextSample> CTextRecogniser::RecogniseFiles(const std::vector<std::string>& paths,
                                                         int jobs, const TextProgress& progress,
                                                         const std::atomic<bool>* cancel) {
    const int count = static_cast<int>(paths.size());
    // Samples start as kCancelled, so images skipped after a cancel need no further marking.
    std::vector<CTextSample> samples(paths.size());
    if (count == 0) return samples;
    const int workers = zv::WorkerCount(count, jobs);
    // The vector must grow before the threads start, since Recognise holds a reference into it.
    // New slots are null until their worker needs an engine, and the vector is not shrunk for a
    // smaller batch.
    if (static_cast<int>(m_engines.size()) < workers) m_engines.resize(workers);
    std::mutex progressMutex;
    int done = 0;
    zv::ParallelFor(count, workers, [&](int index, int worker) {
        if (cancel == nullptr || !cancel->load())
            samples[index] = Recognise(paths[index], worker, cancel);
        // Skipped images are counted as well, so the count reaches the total even after a cancel.
        // Raising it under the lock makes the calls arrive as 1, 2, 3 in order.
        if (progress) {
            const std::lock_guard<std::mutex> lock(progressMutex);
            progress(++done, count);
        }
    });
    return samples;
}

CTextSample CTextRecogniser::RecogniseFile(const std::string& path) {
    // This borrows the engine of worker 0, so it must not run beside a batch or another call of
    // itself.
    return Recognise(path, 0, nullptr);
}

CTextSample CTextRecogniser::Recognise(const std::string& path, int worker,
                                       const std::atomic<bool>* cancel) {
    CTextSample sample;
    std::vector<unsigned char> bytes;
    if (!zv::ReadFileBytes(path, m_settings.m_loaderOptions, bytes, sample.m_strReason)) {
        sample.m_status = TextStatus::kFailed;
        return sample;
    }
    const std::uint64_t hash = zv::Fnv1aHash(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The hash covers the file's raw bytes, so a renamed or copied image is found again, and a hit
    // saves the decoding too.
    if (std::optional<COcrResult> cached = m_cache.Load(hash)) {
        sample.m_status = TextStatus::kCached;
        sample.m_result = std::move(*cached);
        return sample;
    }

    zv::LoadResult loaded = zv::DecodeImageBytes(bytes, m_settings.m_loaderOptions);
    if (!loaded.HasImage()) {
        sample.m_status = TextStatus::kFailed;
        sample.m_strReason = loaded.reason;
        return sample;
    }
    // The reference makes a new engine stay in its slot for later images. When the factory fails
    // the slot stays null, so this worker's next image tries again.
    std::unique_ptr<COcrEngine>& engine = m_engines[worker];
    if (!engine) engine = m_factory(sample.m_strReason);
    if (!engine) {
        sample.m_status = TextStatus::kFailed;
        return sample;
    }

    const cv::Mat grey = PrepareForReading(loaded.image, m_settings.m_nMaxSide);
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = zv::ThreadCpuMs();
    sample.m_result = engine->Recognise(grey, m_settings.m_nDeadlineMs, cancel);
    sample.m_fEngineCpuMs = zv::ThreadCpuMs() - cpuStart;
    sample.m_fEngineMs = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - wallStart).count();
    // Both sizes are set before the store so that the cached entry carries them; the words' boxes
    // are measured against the scaled one.
    sample.m_result.m_imageSize = loaded.image.size();
    sample.m_result.m_scaledSize = grey.size();

    // The flag is read after the engine returns, so even a reading that had just finished is
    // dropped. A reading cut off by the deadline is kept, as the deadline is part of the
    // signature.
    if (cancel != nullptr && cancel->load()) {
        sample.m_status = TextStatus::kCancelled;  // half read: neither used nor kept
        sample.m_result = {};
        return sample;
    }
    sample.m_status = TextStatus::kRead;
    std::string error;
    // A failed write costs the image nothing: its text is still returned, and the next run has to
    // read it again.
    if (!m_cache.Store(hash, sample.m_result, error)) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_strCacheWriteError.empty()) m_strCacheWriteError = error;
    }
    return sample;
}

std::string CTextRecogniser::CacheWriteError() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_strCacheWriteError;
}
