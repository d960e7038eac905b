#include <opencv2/core/utils/logger.hpp>

// OpenCV would log every rejected input: the fuzzer's output is for findings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    return 0;
}
