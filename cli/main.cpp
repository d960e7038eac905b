#include <signal.h>

#include <opencv2/core/utils/logger.hpp>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "SignalCleanup.h"
#include "platform/StandardDescriptors.h"

int main(int argc, char** argv) {
    // A closed reader makes a write fail with its reason, not end the run without one.
    ::signal(SIGPIPE, SIG_IGN);
    zv::OpenClosedStandardDescriptors();
    InstallSignalCleanup();
    // Undecodable files are reported through the log, not through OpenCV's warnings.
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCommandLine(args);
}
