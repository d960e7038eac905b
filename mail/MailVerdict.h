#pragma once
#include <string>
#include <vector>

namespace zv {

// What came of the images of one message.
struct MessageJudgement {
    int nJudged = 0;  // images scored
    int nSpam = 0;    // of them, found spam
    int nKnownSpam = 0;  // of those, near-duplicates of spam a filter's memory knows
    double dTopScore = 0.0;
    // Image parts (or the rest of a message cut at a limit) that were not scored, each as
    // "part 2: <why>".
    std::vector<std::string> notJudged;
};

// The verdict on a message: "yes" when any image judged is spam, whatever could not be judged
// beside it; "no" when images were judged and none is spam; "no (no images)" when the message
// has none. Parts not judged are counted and named. Empty, with `reason`, when no image could be
// judged and some part was not. A spam image the memory knew is said first:
// "yes (near-duplicate of known spam, ...)".
std::string VerdictText(const MessageJudgement& judgement, const std::string& learner,
                        std::string& reason);

}  // namespace zv
