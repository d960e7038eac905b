#include <algorithm>
#include <filesystem>

#include "Workbench.h"
#include "filter/FilterFile.h"
#include "mail/Mailbox.h"
#include "mail/MessageImages.h"
#include "platform/ImageHeader.h"
#include "platform/ImageLoader.h"
#include "platform/StringFormat.h"
#include "platform/TimeStamp.h"

namespace fs = std::filesystem;

namespace {

// Whether a path is read as mail: a file not named as an image (a message or an mbox), or a
// Maildir folder.
bool IsMailPath(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return fs::is_directory(fs::path(path) / "cur", ec) &&
               fs::is_directory(fs::path(path) / "new", ec);
    return !zv::IsImageFileName(fs::path(path).filename().string());
}

// The image files a path to teach names: the file itself, or the images of a folder (not its
// subfolders), by name in order.
std::vector<std::string> TeachFiles(const std::string& path, std::string& error) {
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) return {path};
    if (!fs::is_directory(path, ec)) {
        error = path + " is no image, folder, message or mailbox";
        return {};
    }
    std::vector<std::string> files;
    for (auto it = fs::directory_iterator(path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec) && zv::IsImageFileName(it->path().filename().string()))
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

bool CWorkbench::LearnSpam(const std::string& path, std::string& error) {
    return Guarded("Teach Filter", [&] {
        return RunTeachFilter(Command::kLearnSpam, m_session.filterPath, path, true, error);
    });
}

bool CWorkbench::LearnNormal(const std::string& path, std::string& error) {
    return Guarded("Teach Filter", [&] {
        return RunTeachFilter(Command::kLearnNormal, m_session.filterPath, path, false, error);
    });
}

bool CWorkbench::TeachFilter(const std::string& filter, const std::string& path, bool bSpam,
                             std::string& error) {
    return Guarded("Teach Filter", [&] {
        return RunTeachFilter(Command::kTeachFilter, filter, path, bSpam, error);
    });
}

// The filter file is read again whole, so that what is written back is the file as it is now
// with the new prints, and a damaged file is refused before anything is written.
bool CWorkbench::RunTeachFilter(Command command, const std::string& filter,
                                const std::string& path, bool bSpam, std::string& error) {
    if (!BeginCommand(command)) return false;
    if (filter.empty()) {
        error = std::string(bSpam ? "learn-spam" : "learn-normal") + " teaches a filter: give --filter FILE";
        return false;
    }
    std::vector<TaughtPrint> prints;
    int skipped = 0;
    if (IsMailPath(path)) {
        if (!MailPrints(path, prints, skipped, error)) return false;
    } else {
        // Its own reason: `error` may hold an earlier one.
        std::string reason;
        const std::vector<std::string> files = TeachFiles(path, reason);
        if (!reason.empty()) {
            error = reason;
            return false;
        }
        FilePrints(files, prints, skipped);
    }
    if (prints.empty()) {
        error = "no image of " + path + " could be read";
        return false;
    }
    return TeachPrints(filter, path, bSpam, prints, skipped, error);
}

bool CWorkbench::AddTaughtPrint(const cv::Mat& image, std::vector<TaughtPrint>& prints) {
    const auto picture = MakeImagePrint(image);
    const auto content = MakeImagePrint(image, PrintFrame::kContent);
    if (!picture || !content) return false;
    prints.push_back({*picture, *content});
    return true;
}

void CWorkbench::FilePrints(const std::vector<std::string>& files, std::vector<TaughtPrint>& prints,
                            int& skipped) const {
    for (const std::string& file : files) {
        const zv::LoadResult loaded = zv::LoadImageFile(file, m_session.settings.loader);
        if (!loaded.HasImage() || !AddTaughtPrint(loaded.image, prints)) ++skipped;
    }
}

// The images of every message of a mailbox, as import-mail finds them; each is decoded within
// the loader's limits and its pixels go as soon as it is printed.
bool CWorkbench::MailPrints(const std::string& path, std::vector<TaughtPrint>& prints,
                            int& skipped, std::string& error) const {
    const zv::MailLimits limits;
    return zv::ReadMailbox(
        path, limits,
        [&](const zv::MailboxMessage& got) {
            if (got.message == nullptr) return;
            const zv::MessageScan scan =
                zv::ScanMessage(got.message, limits, m_session.settings.loader, [&](zv::MailImage& image) {
                    AddTaughtPrint(image.loaded.image, prints);
                    image.loaded.image.release();
                });
            for (const zv::SkippedPart& part : scan.skipped) skipped += part.bImageLike;
        },
        error);
}

bool CWorkbench::TeachPrints(const std::string& filter, const std::string& path, bool bSpam,
                             const std::vector<TaughtPrint>& prints, int skipped,
                             std::string& error) {
    FilterContents contents;
    std::shared_ptr<const FilterTraining> training;
    std::optional<CTrainedLearner> loaded =
        ReadFilter(filter, nullptr, training, error, &contents);
    if (!loaded) return false;
    ImageMemory memory = contents.memory.value_or(ImageMemory{});
    auto& known = bSpam ? memory.spam : memory.normal;
    if (known.size() + prints.size() > static_cast<std::size_t>(kMaxMemoryPrints) ||
        memory.sources.size() >= static_cast<std::size_t>(kMaxMemorySources)) {
        error = "the filter's memory is full";
        return false;
    }
    for (const TaughtPrint& taught : prints)
        known.push_back(memory.frame == PrintFrame::kContent ? taught.content : taught.picture);
    const int added = static_cast<int>(prints.size());
    memory.sources.push_back({bSpam ? "learn-spam" : "learn-normal", path, bSpam ? added : 0,
                              bSpam ? 0 : added, zv::UtcNowIso()});
    contents.memory = memory;
    std::string reason;
    if (!WriteFilterFile(filter, contents, *loaded->learner, reason)) {
        error = "cannot write filter file " + filter + ": " + reason;
        NoteWriteFailure();
        return false;
    }
    const int spam = static_cast<int>(memory.spam.size());
    const int normal = static_cast<int>(memory.normal.size());
    // Another filter file than the one deciding here leaves this run's decisions alone.
    if (filter == m_session.filterPath) m_session.trained.SetMemory(std::move(memory));
    Log(zv::StrPrintf("Taught the filter %d %s images of %s%s; its memory holds %d spam and %d "
                      "normal images",
                      added, bSpam ? "spam" : "normal", path.c_str(),
                      skipped > 0 ? zv::StrPrintf(" (%d not readable)", skipped).c_str() : "",
                      spam, normal));
    return true;
}
