#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What to do with a message found spam.
enum class SpamAction { kHeader, kReject, kQuarantine };

struct MilterOptions {
    std::string filter;
    std::string socket = "unix:/run/zorvane/milter.sock";
    int nJobs = 0;  // messages scored at once; 0: one per core
    SpamAction action = SpamAction::kHeader;
    bool bTempfailOnError = false;
    std::size_t nMaxMessageBytes = std::size_t{128} << 20;  // as classify-mail holds at most
    std::int64_t nMaxPixels = 0;                            // 0: the loader's default
    std::chrono::milliseconds deadline{10'000};
    std::string pidFile;
    bool help = false;
    bool version = false;
};

// The options, or none with `error` set (a usage error).
std::optional<MilterOptions> ParseMilterOptions(const std::vector<std::string>& args,
                                                std::string& error);

// A socket that names an inet port but no address listens on loopback only: libmilter would
// take every address.
std::string LoopbackByDefault(const std::string& socket);

std::string MilterUsage();
