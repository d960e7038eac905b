/*
 * Judges a mail message by its images and passes it on with the verdict. ClassifyMail gives
 * PassMessage a callback to MailVerdict, which collects the images, brings the trained learner up
 * to date and leaves the judging to CMailJudge; that in turn can call ReadMailImageText for an
 * image's text. Without a ready classifier or a parsed message the verdict is empty and reason
 * says why.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "MailJudge.h"
#include "Workbench.h"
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

std::string CWorkbench::MailVerdict(const std::string& message, std::string& reason) {
    if (!m_session.flags.m_bClassifierReady) {
        reason = "no trained learner";
        return {};
    }
    zv::CollectedImages collected = zv::CollectMessageImages(message, m_mailLimits);
    if (!collected.bParsed) {
        reason = collected.reason;
        return {};
    }
    FollowMaxFalseBlock();
    // Filled by ReadMailImageText at the first image whose text is wanted, then shared by the
    // message's other images. It is declared before judge because the judge's callback refers to
    // it.
    std::unique_ptr<zv::CScratchFolder> scratch;
    const CMailJudge judge(m_session.trained, m_mailLimits, m_session.settings.loader,
                           [&](const zv::MailImage& image, std::vector<double>& text,
                               std::vector<std::string>& words, std::string& why) {
                               return ReadMailImageText(image, scratch, text, words, why);
                           });
    MailJudgement judgement = judge.Judge(std::move(collected));
    reason = std::move(judgement.reason);
    return judgement.verdict;
}

// The text engine reads files: the image goes to the message's scratch folder first.
bool CWorkbench::ReadMailImageText(const zv::MailImage& image,
                                   std::unique_ptr<zv::CScratchFolder>& scratch,
                                   std::vector<double>& text, std::vector<std::string>& words,
                                   std::string& why) {
    if (!scratch) scratch = m_session.workFolder.MakeScratch(why);
    if (!scratch) return false;
    const std::string file =
        (fs::path(scratch->Path()) / ("image" + image.part + "." + image.extension)).string();
    const std::string_view bytes(reinterpret_cast<const char*>(image.bytes.data()),
                                 image.bytes.size());
    if (!zv::ReplaceFileContents(file, bytes, why)) return false;
    std::vector<std::vector<double>> texts;
    std::vector<std::vector<std::string>> wordLists;
    // One path gives one entry in each list, so front() below is valid. If the engine has no
    // result for the image, this still succeeds, with text and words empty.
    const bool ok = ComputeFileText({file}, texts, wordLists, why);
    std::error_code ignored;
    // Removed before ok is looked at, so that the file also goes when the reading failed.
    fs::remove(file, ignored);
    if (!ok) return false;
    text = std::move(texts.front());
    words = std::move(wordLists.front());
    return true;
}
