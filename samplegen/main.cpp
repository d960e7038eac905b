/*
 * Command line front end of the sample generator: it parses the arguments, answers help or
 * version, otherwise generates the set and prints a summary. Errors go to stderr and results to
 * stdout. The exit code is 2 for bad arguments, 1 for a failed generation and 0 otherwise.
 */
#include <cstdio>
#include <cstring>
#include <opencv2/core/utils/logger.hpp>
#include <string>

#include "SampleArguments.h"
#include "SampleGenerator.h"

int main(int argc, char** argv) {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    std::string error;
    // Skips the program name; an empty result means `error` holds the reason.
    const auto parsed = ParseSampleArguments(argc - 1, argv + 1, error);
    if (!parsed) {
        std::fprintf(stderr, "zorvane-samples: %s\n%s", error.c_str(), SampleUsageText());
        return 2;
    }
    if (parsed->help) {
        std::fputs(SampleUsageText(), stdout);
        return 0;
    }
    if (parsed->version) {
        std::printf("zorvane-samples %s\n", ZORVANE_VERSION);
        return 0;
    }
    SampleSummary summary;
    if (!GenerateSamples(parsed->options, summary, error)) {
        std::fprintf(stderr, "zorvane-samples: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d images (%d spam, %d normal, %d unlabelled) written to %s\n",
                summary.spam + summary.normal + summary.unlabelled, summary.spam, summary.normal,
                summary.unlabelled, parsed->options.folder.c_str());
    // The total is missing plus found: 3 missing and 17 found print "3 of 20".
    if (!summary.missing.empty())
        std::printf("%zu of %zu photograph sources of style %s are not installed (first: %s).\n",
                    summary.missing.size(), summary.missing.size() + summary.photos,
                    StyleName(parsed->options.style), summary.missing.front().c_str());
    if (parsed->options.usePhotos && summary.photos == 0)
        std::printf("No photographs found: normal images are painted landscapes instead.\n");
    std::printf("Document: %s\n", summary.document.c_str());
    return 0;
}
