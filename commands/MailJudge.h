#pragma once
#include <functional>
#include <string>
#include <vector>

#include "mail/MailImage.h"
#include "mail/MailLimits.h"
#include "mail/MessageCollect.h"
#include "platform/LoaderOptions.h"

struct CTrainedLearner;

// What came of one message.
struct MailJudgement {
    std::string verdict;  // the header's value; empty, with `reason`, when none can be given
    std::string reason;
    std::string messageId;
    int nJudged = 0;  // images scored
};

// Judges messages with one trained learner, which it only reads: every thread may judge its own
// message with the same judge at once. classify-mail and the milter both judge through it, so
// that they give the same verdict and score on the same message.
class CMailJudge {
  public:
    // The text values and words of one image of a message, for a learner of the text kind.
    using TextReader =
        std::function<bool(const zv::MailImage& image, std::vector<double>& text,
                           std::vector<std::string>& words, std::string& why)>;

    CMailJudge(const CTrainedLearner& trained, const zv::MailLimits& limits,
               const zv::LoaderOptions& loader, TextReader readText = {});

    MailJudgement Judge(const std::string& message) const;
    // The second half of Judge, for a caller that must act between the two.
    MailJudgement Judge(zv::CollectedImages collected) const;

  private:
    struct Run;
    bool DecodeInBudget(zv::MailImage& image, Run& run, std::string& why) const;
    // Scores one image into `run`; false, with why, when it is not judged.
    bool JudgeImage(zv::MailImage& image, Run& run, std::string& why) const;

    const CTrainedLearner& m_trained;
    const zv::MailLimits m_limits;
    const zv::LoaderOptions m_loader;
    const TextReader m_readText;
};
