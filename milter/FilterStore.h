#pragma once
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>

#include "commands/MailJudge.h"
#include "commands/TrainedLearner.h"
#include "mail/MailLimits.h"
#include "platform/LoaderOptions.h"

// One filter file as read, with the judge that decides with it.
struct LoadedFilter {
    LoadedFilter(CTrainedLearner learner, const zv::MailLimits& limits,
                 const zv::LoaderOptions& loader)
        : trained(std::move(learner)), judge(trained, limits, loader) {}
    LoadedFilter(const LoadedFilter&) = delete;
    LoadedFilter& operator=(const LoadedFilter&) = delete;

    const CTrainedLearner trained;
    const CMailJudge judge;
};

// The filter in use. A message takes the filter once and keeps it until its verdict, so a
// reload never changes the filter under a message in flight.
class CFilterStore {
  public:
    CFilterStore(std::string path, const zv::MailLimits& limits, const zv::LoaderOptions& loader);

    // Reads the file; on failure the filter in use (if any) stays. Logs either way.
    bool Reload();
    // Reads the file again when its time stamp or size changed since it was last tried.
    void ReloadIfChanged();
    std::shared_ptr<const LoadedFilter> Current() const;

  private:
    struct Stamp {
        timespec mtime{};
        off_t size = -1;
        bool operator==(const Stamp& other) const {
            return mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec &&
                   size == other.size;
        }
    };
    bool ReadStamp(Stamp& stamp) const;

    const std::string m_path;
    const zv::MailLimits m_limits;
    const zv::LoaderOptions m_loader;
    mutable std::mutex m_mutex;
    std::shared_ptr<const LoadedFilter> m_current;
    Stamp m_tried;  // of the file last read, well or not
};
