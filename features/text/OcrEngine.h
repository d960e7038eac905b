#pragma once
#include <atomic>
#include <opencv2/core.hpp>
#include <string>

#include "features/text/OcrResult.h"

// A text reader for one thread at a time. The recogniser keeps one per worker and never
// shares one between threads.
class COcrEngine {
  public:
    virtual ~COcrEngine() = default;

    // Reads the words of an 8-bit grey image. Stops when it has spent `deadlineMs` (if above
    // 0) of its thread's processor time or when `cancel` (if given) is raised, and then returns
    // what it had read, with m_bTimedOut set for the deadline. Sizes are left to the caller.
    virtual COcrResult Recognise(const cv::Mat& grey, int deadlineMs,
                                 const std::atomic<bool>* cancel) = 0;

    // Engine version, language and every setting that changes what it reads: part of the
    // cache key.
    virtual std::string Signature() const = 0;
};
