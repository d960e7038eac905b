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
#include "mail/MessagePass.h"
#include "platform/FileReplace.h"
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
