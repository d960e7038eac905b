#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Workbench.h"
#include "features/ImageFeatures.h"
#include "features/LayoutFeatures.h"
#include "mail/HeaderInsert.h"
#include "mail/MessageImages.h"
#include "mail/MessageParse.h"
#include "platform/FileReplace.h"
#include "platform/StringFormat.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

// Past this a message is passed on unread, as one a filter must not hold in memory.
constexpr std::size_t kMaxMessageBytes = std::size_t{128} << 20;

const char* const kHeaderName = "X-Zorvane-Image-Spam: ";

struct MailInput {
    std::FILE* file = nullptr;
    bool bOwned = false;
    ~MailInput() {
        if (bOwned && file != nullptr) std::fclose(file);
    }
};

// Reads until the end or until more than `limit` bytes are held; `more` tells which.
bool ReadUpTo(std::FILE* in, std::size_t limit, std::string& bytes, bool& more) {
    char chunk[64 * 1024];
    while (bytes.size() <= limit) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, in);
        bytes.append(chunk, n);
        if (n < sizeof chunk) break;
    }
    more = bytes.size() > limit;
    return !std::ferror(in);
}

bool WriteAll(std::FILE* out, std::string_view bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace

bool CWorkbench::ClassifyMail(const std::string& path, std::string& error) {
    if (!BeginCommand(Command::kClassifyMail)) return false;
    MailInput input;
    if (path == "-") {
        input.file = stdin;
    } else {
        input.file = std::fopen(path.c_str(), "rb");
        input.bOwned = true;
        std::error_code ec;
        if (input.file != nullptr && !fs::is_regular_file(path, ec)) {
            error = "cannot read the message " + path + ": not a regular file";
            return false;
        }
    }
    std::string message;
    bool more = false;
    if (input.file == nullptr || !ReadUpTo(input.file, kMaxMessageBytes, message, more)) {
        error = "cannot read the message " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string reason;
    std::string verdict;
    if (more) {
        reason = zv::StrPrintf("the message is larger than %d MB and is not read",
                               static_cast<int>(kMaxMessageBytes >> 20));
    } else {
        try {
            verdict = MailVerdict(message, reason);
        } catch (const std::exception& e) {
            reason = std::string("internal error: ") + e.what();
        }
    }
    if (!reason.empty()) {
        verdict = "error (" + zv::HeaderSafeText(reason) + ")";
    }
    // The command line shows the log on standard error in this run: the reason goes there.
    Log("Classify Mail: " + verdict);
    // The message is written as it came, with the one line added at the top of its header.
    const zv::HeaderInsertion at = zv::FindHeaderInsertion(message);
    const std::string line = kHeaderName + verdict + at.ending;
    const std::string_view whole(message);
    bool written = WriteAll(m_pMailOut, whole.substr(0, at.offset)) && WriteAll(m_pMailOut, line) &&
                   WriteAll(m_pMailOut, whole.substr(at.offset));
    char chunk[64 * 1024];
    for (std::size_t n; written && more && (n = std::fread(chunk, 1, sizeof chunk, input.file)) > 0;)
        written = WriteAll(m_pMailOut, std::string_view(chunk, n));
    if (more && std::ferror(input.file)) {
        error = "cannot read the rest of the message " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!written || std::fflush(m_pMailOut) != 0) {
        error = std::string("cannot write the message: ") + std::strerror(errno);
        return false;
    }
    return true;
}

std::string CWorkbench::MailVerdict(const std::string& message, std::string& reason) {
    if (!m_flags.m_bClassifierReady) {
        reason = "no trained learner";
        return {};
    }
    auto parsed = zv::ParseMessageBytes(message, reason);
    if (!parsed) return {};
    FollowMaxFalseBlock();
    std::vector<zv::MailImage> images;
    const zv::MessageScan scan =
        zv::ScanMessage(parsed.get(), {}, m_settings.loader,
                        [&](zv::MailImage& image) { images.push_back(std::move(image)); });
    for (const zv::SkippedPart& part : scan.skipped)
        if (part.bImageLike) {
            reason = "part " + part.part + ": " + part.reason;
            return {};
        }
    if (images.empty()) return "no (no images)";
    std::vector<std::vector<double>> texts(images.size());
    std::vector<std::vector<std::string>> words(images.size());
    if (m_trained.spec.ReadsText() && !ReadMailImageText(images, texts, words, reason)) return {};
    CFeatureEngine engine;
    int spam = 0;
    double top = 0.0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const cv::Mat& image = images[i].loaded.image;
        SampleFeatures features;
        features.values = engine.Compute(image);
        features.layout =
            ComputeLayoutFeatures(image, static_cast<std::int64_t>(images[i].bytes.size()));
        features.text = std::move(texts[i]);
        features.textWords = std::move(words[i]);
        const LearnerVerdict verdict = m_trained.Score(features);
        if (IsSpamVerdict(verdict, m_trained.threshold)) ++spam;
        if (i == 0 || verdict.score > top) top = verdict.score;
    }
    return zv::StrPrintf("%s (score %.4f, %d of %d images spam, learner %s)",
                         spam > 0 ? "yes" : "no", top, spam, static_cast<int>(images.size()),
                         zv::HeaderSafeText(m_learner.strName).c_str());
}

// The text engine reads files: the images go to a scratch folder of the work folder first.
bool CWorkbench::ReadMailImageText(const std::vector<zv::MailImage>& images,
                                   std::vector<std::vector<double>>& texts,
                                   std::vector<std::vector<std::string>>& words,
                                   std::string& reason) {
    const auto scratch = m_workFolder.MakeScratch(reason);
    if (!scratch) return false;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string file =
            (fs::path(scratch->Path()) / ("image" + std::to_string(i) + "." + images[i].extension))
                .string();
        const std::string_view bytes(reinterpret_cast<const char*>(images[i].bytes.data()),
                                     images[i].bytes.size());
        if (!zv::ReplaceFileContents(file, bytes, reason)) return false;
        paths.push_back(file);
    }
    return ComputeFileText(paths, texts, words, reason);
}
