/*
 * Learns a weight for each frequent word from labelled images and scores an image by summing the
 * weights of its words. Fit counts the images that hold a word, not its occurrences, and Score
 * takes each distinct word once, so both treat repeats alike. FromWeights skips the fitting and
 * gives a scorer that works the same way.
 */
#include "WordScorer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

struct CWordCounts {
    int m_nSpam = 0;
    int m_nNormal = 0;
};

}  // namespace

CWordScorer CWordScorer::Fit(const std::vector<std::vector<std::string>>& words,
                             const std::vector<int>& labels, const std::vector<int>& rows,
                             int vocabulary) {
    std::map<std::string, CWordCounts> counts;
    int spamImages = 0, normalImages = 0;
    for (const int row : rows) {
        // Rows outside either list and rows labelled 0 are passed over before the totals are
        // raised, so they do not dilute the frequencies.
        if (row < 0 || row >= static_cast<int>(words.size()) ||
            row >= static_cast<int>(labels.size()) || labels[row] == 0)
            continue;
        const bool spam = labels[row] > 0;
        ++(spam ? spamImages : normalImages);
        for (const std::string& word : std::set<std::string>(words[row].begin(), words[row].end()))
            ++(spam ? counts[word].m_nSpam : counts[word].m_nNormal);
    }

    std::vector<std::pair<std::string, CWordCounts>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.second.m_nSpam + a.second.m_nNormal > b.second.m_nSpam + b.second.m_nNormal;
    });  // counts is ordered by text, so ties keep that order
    // A negative vocabulary is treated as 0 and leaves a scorer without words.
    if (static_cast<int>(ranked.size()) > vocabulary) ranked.resize(std::max(0, vocabulary));

    CWordScorer scorer;
    // The added 1 and 2 keep the logarithm finite for a word one side never showed. A word in 3 of
    // 8 spam and 0 of 8 normal images gets ln(4/10) - ln(1/10), about 1.39.
    for (const auto& [word, count] : ranked)
        scorer.m_weights[word] = std::log((count.m_nSpam + 1.0) / (spamImages + 2.0)) -
                                 std::log((count.m_nNormal + 1.0) / (normalImages + 2.0));
    return scorer;
}

CWordScorer CWordScorer::FromWeights(std::map<std::string, double> weights) {
    CWordScorer scorer;
    scorer.m_weights = std::move(weights);
    return scorer;
}

double CWordScorer::Score(const std::vector<std::string>& words) const {
    double score = 0;
    for (const std::string& word : std::set<std::string>(words.begin(), words.end())) {
        const auto it = m_weights.find(word);
        if (it != m_weights.end()) score += it->second;
    }
    return score;
}
