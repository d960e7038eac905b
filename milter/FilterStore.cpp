/*
 * Keeps the filter read from one file and swaps it whole under a mutex. The slow reading happens
 * outside the lock, so messages can take the current filter meanwhile. A replaced filter lives
 * until its last holder lets go.
 */
#include "FilterStore.h"

#include <cstdio>

#include "MilterLog.h"
#include "commands/FilterLearner.h"

CFilterStore::CFilterStore(std::string path, const zv::MailLimits& limits,
                           const zv::LoaderOptions& loader)
    : m_path(std::move(path)), m_limits(limits), m_loader(loader) {}

bool CFilterStore::ReadStamp(Stamp& stamp) const {
    struct stat info {};
    if (::stat(m_path.c_str(), &info) != 0) return false;
    stamp.mtime = info.st_mtim;
    stamp.size = info.st_size;
    return true;
}

bool CFilterStore::Reload() {
    Stamp stamp;
    // Taken before reading: a change made during the read then differs from m_tried and is picked
    // up at the next check.
    ReadStamp(stamp);
    std::shared_ptr<const FilterTraining> training;
    std::string error;
    // The text kind reads image files through a cache in a work folder: it stays with
    // classify-mail.
    const TextKindCheck noText = [](std::string& reason) {
        reason = "a learner that reads image text is not judged by the milter; use classify-mail";
        return false;
    };
    std::optional<CTrainedLearner> read =
        ReadFilterLearner(m_path, nullptr, 1, noText, training, error);
    std::lock_guard lock(m_mutex);
    m_tried = stamp;
    if (!read) {
        MilterLog(m_current ? error + "; the filter read before stays in use" : error);
        return false;
    }
    m_current = std::make_shared<const LoadedFilter>(std::move(*read), m_limits, m_loader);
    MilterLog("filter of learner " + m_current->trained.spec.strName + " read from " + m_path);
    return true;
}

void CFilterStore::ReloadIfChanged() {
    Stamp stamp;
    // A missing file counts as the empty stamp, size -1, so it is tried once and not on every
    // call.
    if (!ReadStamp(stamp)) stamp = {};
    {
        // The lock must end before Reload, which takes the same mutex.
        std::lock_guard lock(m_mutex);
        if (stamp == m_tried) return;
    }
    Reload();
}

std::shared_ptr<const LoadedFilter> CFilterStore::Current() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}
