/*
 * Judges a mail message by scoring its images with a trained learner. The message is first split
 * into images and parts that cannot be judged; each image is then decoded within the message's
 * budget, turned into features and decided on, and the outcome is added to a tally. The verdict
 * text is made from that tally once the last image is done. Tally, clock and feature engine live
 * in a Run local to one call, so calls running at once on the same judge do not share them.
 */
#include "MailJudge.h"

#include <algorithm>
#include <chrono>

#include "TrainedLearner.h"
#include "features/ImageFeatures.h"
#include "features/ImagePrint.h"
#include "features/LayoutFeatures.h"
#include "mail/MailVerdict.h"
#include "mail/MessageImages.h"
#include "platform/StringFormat.h"
#include "sampleset/SampleSet.h"

namespace {

// Zero or a negative setting means the default limit; a positive one is capped at kMaxPixelLimit.
std::int64_t OwnPixelLimit(const zv::LoaderOptions& loader) {
    if (loader.nMaxPixels <= 0) return zv::kDefaultPixelLimit;
    return std::min(loader.nMaxPixels, zv::kMaxPixelLimit);
}

}  // namespace

// One message's images are judged one at a time, each released before the next is decoded,
// within the message's pixel budget and deadline.
struct CMailJudge::Run {
    explicit Run(const zv::MailLimits& bounds)
        : limits(bounds), start(std::chrono::steady_clock::now()) {}
    bool TimeUp() const { return std::chrono::steady_clock::now() - start >= limits.deadline; }

    const zv::MailLimits& limits;
    // Set when the Run is made, which is after the parts were collected, so the time spent
    // collecting does not count against the deadline here.
    std::chrono::steady_clock::time_point start;
    std::int64_t nPixels = 0;  // decoded so far
    CFeatureEngine engine;     // its accumulators serve every image of the message
    zv::MessageJudgement judgement;
};

// The learner is held by reference and must outlive the judge; the limits and loader options are
// copied.
CMailJudge::CMailJudge(const CTrainedLearner& trained, const zv::MailLimits& limits,
                       const zv::LoaderOptions& loader, TextReader readText)
    : m_trained(trained), m_limits(limits), m_loader(loader), m_readText(std::move(readText)) {}

MailJudgement CMailJudge::Judge(const std::string& message) const {
    return Judge(zv::CollectMessageImages(message, m_limits));
}

MailJudgement CMailJudge::Judge(zv::CollectedImages collected) const {
    MailJudgement result;
    result.messageId = collected.messageId;
    if (!collected.bParsed) {
        result.reason = collected.reason;
        return result;
    }
    Run run(m_limits);
    for (zv::MailImage& image : collected.images) {
        std::string why;
        if (!JudgeImage(image, run, why))
            run.judgement.notJudged.push_back("part " + image.part + ": " + why);
        // Frees the encoded bytes and any pixels left by a failed step before the next image is
        // decoded.
        image = {};
    }
    for (std::string& part : collected.notJudged) run.judgement.notJudged.push_back(std::move(part));
    result.nJudged = run.judgement.nJudged;
    result.verdict = zv::VerdictText(run.judgement, m_trained.spec.strName, result.reason);
    return result;
}

// Decodes the image within what is left of the message's time and pixels.
bool CMailJudge::DecodeInBudget(zv::MailImage& image, Run& run, std::string& why) const {
    const zv::MailLimits& limits = run.limits;
    // Checked before each decode; an image begun in time is not stopped by this test, and later
    // ones are reported as not reached.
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
    zv::LoaderOptions loader = m_loader;
    // The smaller of the two limits applies. With a budget of 50 megapixels, 40 already used and
    // an own limit of 100, the loader gets 10, so a 12 megapixel image is refused and the budget
    // is blamed below. With an own limit of 8 it gets 8, and the loader's own reason is reported.
    loader.nMaxPixels = std::min(OwnPixelLimit(loader), left);
    loader.nMaxDecodeBytes = limits.nMaxDecodeBytes;
    zv::SkippedPart skip;
    if (!zv::DecodeMailImage(image, loader, skip)) {
        const bool bBudget = image.loaded.status == zv::LoadStatus::kTooLarge &&
                             loader.nMaxPixels < OwnPixelLimit(m_loader);
        why = bBudget
                  ? "a " + image.extension + " image past " + budget + ": " + image.loaded.reason
                  : skip.reason;
        return false;
    }
    // Counted after a successful decode, so a refused image leaves the budget for the next; one
    // that fails later, at the text step, has still used its share.
    run.nPixels += static_cast<std::int64_t>(image.loaded.image.total());
    return true;
}

bool CMailJudge::JudgeImage(zv::MailImage& image, Run& run, std::string& why) const {
    if (!DecodeInBudget(image, run, why)) return false;
    SampleFeatures features;
    features.values = run.engine.Compute(image.loaded.image);
    // Layout values and the print need the decoded pixels, so both are computed before the release
    // below.
    features.layout =
        ComputeLayoutFeatures(image.loaded.image, static_cast<std::int64_t>(image.bytes.size()));
    m_trained.PrintForMemory(image.loaded.image, features);
    // Released before the text engine decodes the image again.
    image.loaded.image.release();
    if (m_trained.spec.ReadsText()) {
        if (!m_readText) {
            why = "no reader of image text here";
            return false;
        }
        if (!m_readText(image, features.text, features.textWords, why)) return false;
    }
    const ImageDecision decision = m_trained.Decide(features);
    const LearnerVerdict& verdict = decision.verdict;
    zv::MessageJudgement& judgement = run.judgement;
    if (decision.bSpam) ++judgement.nSpam;
    if (decision.known == ImageMemory::Match::kSpam) ++judgement.nKnownSpam;
    // The first image sets the top score whatever its sign: scores -2 and then -1.5 give -1.5, not
    // the tally's starting value.
    if (judgement.nJudged == 0 || verdict.score > judgement.dTopScore)
        judgement.dTopScore = verdict.score;
    ++judgement.nJudged;
    return true;
}
