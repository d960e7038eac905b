#include "ScratchFolder.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace zv {
namespace {

std::mutex& LiveMutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<std::string>& LiveFolders() {
    static std::set<std::string> folders;
    return folders;
}

// Set once the run is ending by a signal: no folder made after the clean-up may outlive it.
bool& Ending() {
    static bool ending = false;
    return ending;
}

// A thread still writing into the folder can refill it while it goes; a few rounds catch up.
void RemoveTree(const std::string& path) {
    std::error_code ec;
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(path, ec);
        if (!fs::exists(path, ec)) return;
    }
}

}  // namespace

std::unique_ptr<CScratchFolder> CScratchFolder::Make(const fs::path& parent, std::string& error) {
    if (parent.empty()) {
        error = "cannot make a scratch folder: no work folder";
        return nullptr;
    }
    std::string pattern = (parent / (std::string(kNamePrefix) + "XXXXXX")).string();
    // Made and listed under one lock: a clean-up on a signal either waits for it or comes
    // first and refuses it, so that no folder is made that it does not see.
    const std::lock_guard<std::mutex> lock(LiveMutex());
    if (Ending()) {
        error = "cannot make a scratch folder: the run is ending";
        return nullptr;
    }
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = "cannot make a scratch folder in " + parent.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    LiveFolders().insert(pattern);
    return std::unique_ptr<CScratchFolder>(new CScratchFolder(pattern));
}

CScratchFolder::CScratchFolder(std::string path) : m_strPath(std::move(path)) {}

CScratchFolder::~CScratchFolder() {
    const std::lock_guard<std::mutex> lock(LiveMutex());
    RemoveTree(m_strPath);
    LiveFolders().erase(m_strPath);
}

void EndScratchFolders() {
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        Ending() = true;
    }
    RemoveLiveScratchFolders();
}

void RemoveLiveScratchFolders() {
    const std::lock_guard<std::mutex> lock(LiveMutex());
    for (const std::string& path : LiveFolders()) RemoveTree(path);
    LiveFolders().clear();
}

void RemoveStaleScratchFolders(const fs::path& parent) {
    std::error_code ec;
    std::vector<std::string> stale;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(CScratchFolder::kNamePrefix))
            stale.push_back(it->path().string());
    const std::lock_guard<std::mutex> lock(LiveMutex());
    for (const std::string& path : stale)
        if (LiveFolders().count(path) == 0) RemoveTree(path);
}

}  // namespace zv
