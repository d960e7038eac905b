/*
 * Turns the counts of a judged message into the one line of its verdict. When no image was judged,
 * the text is a plain "no" or is left empty with a reason; otherwise score, counts, parts left out
 * and learner follow in that order.
 */
#include "MailVerdict.h"

#include "HeaderInsert.h"
#include "platform/StringFormat.h"

namespace zv {
namespace {

// A header line stays readable: the first few parts are named, the rest counted.
constexpr std::size_t kNamedParts = 3;

// Five parts give "5 not judged: a; b; c; and 2 more".
std::string NotJudgedText(const std::vector<std::string>& parts) {
    std::string text = StrPrintf("%d not judged: ", static_cast<int>(parts.size()));
    for (std::size_t i = 0; i < parts.size() && i < kNamedParts; ++i)
        text += (i > 0 ? "; " : "") + parts[i];
    if (parts.size() > kNamedParts)
        text += StrPrintf("; and %d more", static_cast<int>(parts.size() - kNamedParts));
    return text;
}

}  // namespace

std::string VerdictText(const MessageJudgement& judgement, const std::string& learner,
                        std::string& reason) {
    const auto& notJudged = judgement.notJudged;
    if (judgement.nJudged == 0) {
        if (notJudged.empty()) return "no (no images)";
        reason = notJudged.front();
        if (notJudged.size() > 1)
            reason += StrPrintf("; %d more not judged", static_cast<int>(notJudged.size() - 1));
        return {};
    }
    std::string text =
        StrPrintf("%s (score %.4f, %d of %d images spam, ", judgement.nSpam > 0 ? "yes" : "no",
                  judgement.dTopScore, judgement.nSpam, judgement.nJudged);
    // Relies on known spam being counted in nSpam too: the text then starts with "yes (", the five
    // characters that substr drops to put the longer opening in their place.
    if (judgement.nKnownSpam > 0)
        text = StrPrintf("yes (near-duplicate of known spam: %d of %d images, ",
                         judgement.nKnownSpam, judgement.nJudged) +
               text.substr(5);
    if (!notJudged.empty()) text += NotJudgedText(notJudged) + ", ";
    return HeaderSafeText(text + "learner " + learner + ")");
}

}  // namespace zv
