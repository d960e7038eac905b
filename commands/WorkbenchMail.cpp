#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Workbench.h"
#include "features/ImageFeatures.h"
#include "features/LayoutFeatures.h"
#include "mail/HeaderInsert.h"
#include "mail/MailVerdict.h"
#include "mail/MessageBounds.h"
#include "mail/MessageImages.h"
#include "mail/MessageParse.h"
#include "mail/MessagePass.h"
#include "platform/FileReplace.h"
#include "platform/ScratchFolder.h"
#include "platform/StringFormat.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

bool CWorkbench::ClassifyMail(const std::string& path, std::string& error) {
    if (!BeginCommand(Command::kClassifyMail)) return false;
    std::string verdict;
    const bool bPassed = zv::PassMessage(
        path, m_pMailOut,
        [this](const std::string& message, std::string& reason) {
            return MailVerdict(message, reason);
        },
        verdict, error);
    // The command line shows the log on standard error in this run: the reason goes there.
    if (!verdict.empty()) Log("Classify Mail: " + verdict);
    return bPassed;
}

// One message's images are judged one at a time, each released before the next is decoded,
// within the message's pixel budget and deadline.
struct CWorkbench::MailRun {
    explicit MailRun(const zv::MailLimits& bounds)
        : limits(bounds), start(std::chrono::steady_clock::now()) {}
    bool TimeUp() const { return std::chrono::steady_clock::now() - start >= limits.deadline; }

    const zv::MailLimits& limits;
    std::chrono::steady_clock::time_point start;
    std::int64_t nPixels = 0;  // decoded so far
    std::unique_ptr<zv::CScratchFolder> scratch;
    CFeatureEngine engine;  // its accumulators serve every image of the message
    zv::MessageJudgement judgement;
};

namespace {

std::int64_t OwnPixelLimit(const zv::LoaderOptions& loader) {
    if (loader.nMaxPixels <= 0) return zv::kDefaultPixelLimit;
    return std::min(loader.nMaxPixels, zv::kMaxPixelLimit);
}

// The images of a message by the pixels their headers state, the smallest first: large
// images put first must not spend the message's pixel budget and time before the others.
std::vector<zv::MailImage> SmallestFirst(std::vector<zv::MailImage> images) {
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::int64_t pixels = zv::HeaderPixelCount(images[i].bytes);
        order.emplace_back(pixels > 0 ? pixels : zv::kMaxPixelLimit, i);
    }
    std::stable_sort(order.begin(), order.end());
    std::vector<zv::MailImage> sorted;
    sorted.reserve(images.size());
    for (const auto& [pixels, i] : order) sorted.push_back(std::move(images[i]));
    return sorted;
}

}  // namespace

std::string CWorkbench::MailVerdict(const std::string& message, std::string& reason) {
    if (!m_flags.m_bClassifierReady) {
        reason = "no trained learner";
        return {};
    }
    MailRun run(m_mailLimits);
    // Counted on the raw bytes first: the parser's tree of a header or part flood would cost
    // many times the message.
    const zv::MessageBounds bounds = zv::CheckMessageBounds(message, m_mailLimits);
    if (bounds.bRefused) {
        reason = bounds.reason;
        return {};
    }
    auto parsed =
        zv::ParseMessageBytes(std::string_view(message).substr(0, bounds.nKeepBytes), reason);
    if (!parsed) return {};
    FollowMaxFalseBlock();
    std::vector<zv::MailImage> images;
    const zv::MessageScan scan =
        zv::FindMessageImages(parsed.get(), m_mailLimits,
                              [&](zv::MailImage& image) { images.push_back(std::move(image)); });
    parsed.reset();
    for (zv::MailImage& image : SmallestFirst(std::move(images))) {
        std::string why;
        if (!JudgeMailImage(image, run, why))
            run.judgement.notJudged.push_back("part " + image.part + ": " + why);
        image = {};
    }
    for (const zv::SkippedPart& part : scan.skipped)
        if (part.bImageLike)
            run.judgement.notJudged.push_back("part " + part.part + ": " + part.reason);
    if (bounds.bCut) run.judgement.notJudged.push_back(bounds.reason);
    return zv::VerdictText(run.judgement, m_learner.strName, reason);
}

// Decodes the image within what is left of the message's time and pixels.
bool CWorkbench::DecodeMailImageInBudget(zv::MailImage& image, MailRun& run, std::string& why) {
    const zv::MailLimits& limits = run.limits;
    if (run.TimeUp()) {
        why = zv::StrPrintf("a %s image not reached within the message's %.1f s",
                            image.extension.c_str(), limits.deadline.count() / 1000.0);
        return false;
    }
    const std::int64_t left = limits.nMaxMessagePixels - run.nPixels;
    const std::string budget = zv::StrPrintf("the message's budget of %g megapixels",
                                             static_cast<double>(limits.nMaxMessagePixels) / 1e6);
    if (left <= 0) {
        why = "a " + image.extension + " image past " + budget;
        return false;
    }
    zv::LoaderOptions loader = m_settings.loader;
    loader.nMaxPixels = std::min(OwnPixelLimit(loader), left);
    loader.nMaxDecodeBytes = limits.nMaxDecodeBytes;
    zv::SkippedPart skip;
    if (!zv::DecodeMailImage(image, loader, skip)) {
        const bool bBudget = image.loaded.status == zv::LoadStatus::kTooLarge &&
                             loader.nMaxPixels < OwnPixelLimit(m_settings.loader);
        why = bBudget
                  ? "a " + image.extension + " image past " + budget + ": " + image.loaded.reason
                  : skip.reason;
        return false;
    }
    run.nPixels += static_cast<std::int64_t>(image.loaded.image.total());
    return true;
}

bool CWorkbench::JudgeMailImage(zv::MailImage& image, MailRun& run, std::string& why) {
    if (!DecodeMailImageInBudget(image, run, why)) return false;
    SampleFeatures features;
    features.values = run.engine.Compute(image.loaded.image);
    features.layout =
        ComputeLayoutFeatures(image.loaded.image, static_cast<std::int64_t>(image.bytes.size()));
    if (m_trained.memory) features.print = MakeImagePrint(image.loaded.image);
    // Released before the text engine decodes the image again.
    image.loaded.image.release();
    if (m_trained.spec.ReadsText() &&
        !ReadMailImageText(image, run, features.text, features.textWords, why))
        return false;
    const ImageDecision decision = m_trained.Decide(features);
    const LearnerVerdict& verdict = decision.verdict;
    zv::MessageJudgement& judgement = run.judgement;
    if (decision.bSpam) ++judgement.nSpam;
    if (decision.known == ImageMemory::Match::kSpam) ++judgement.nKnownSpam;
    if (judgement.nJudged == 0 || verdict.score > judgement.dTopScore)
        judgement.dTopScore = verdict.score;
    ++judgement.nJudged;
    return true;
}

// The text engine reads files: the image goes to the message's scratch folder first, its own,
// so that deliveries running at once never meet there.
bool CWorkbench::ReadMailImageText(const zv::MailImage& image, MailRun& run,
                                   std::vector<double>& text, std::vector<std::string>& words,
                                   std::string& why) {
    if (!run.scratch) run.scratch = m_workFolder.MakeScratch(why);
    if (!run.scratch) return false;
    const std::string file =
        (fs::path(run.scratch->Path()) / ("image" + image.part + "." + image.extension)).string();
    const std::string_view bytes(reinterpret_cast<const char*>(image.bytes.data()),
                                 image.bytes.size());
    if (!zv::ReplaceFileContents(file, bytes, why)) return false;
    std::vector<std::vector<double>> texts;
    std::vector<std::vector<std::string>> wordLists;
    const bool ok = ComputeFileText({file}, texts, wordLists, why);
    std::error_code ignored;
    fs::remove(file, ignored);
    if (!ok) return false;
    text = std::move(texts.front());
    words = std::move(wordLists.front());
    return true;
}
