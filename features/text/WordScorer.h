#pragma once
#include <map>
#include <string>
#include <vector>

// A score from the words an image carries, learnt from labelled training images: the summed
// log odds of spam of each known word present. It sees only the rows it is fitted on, so a
// learner that fits it inside a training fold keeps the test fold unseen.
class CWordScorer {
  public:
    // Fitted on the images named by `rows` of `words` (lists of ScoringWords) with their
    // `labels` (above 0 spam, below 0 normal, 0 not used). The vocabulary is the
    // `vocabulary` words found in the most of those images (ties by text).
    static CWordScorer Fit(const std::vector<std::vector<std::string>>& words,
                           const std::vector<int>& labels, const std::vector<int>& rows,
                           int vocabulary = 200);

    // A scorer with these weights, as a saved model gives them back.
    static CWordScorer FromWeights(std::map<std::string, double> weights);

    // Sum of the weights of the distinct known words; 0 for an image with none.
    double Score(const std::vector<std::string>& words) const;

    // Word -> ln(P(word | spam) / P(word | normal)), Laplace-smoothed image frequencies.
    const std::map<std::string, double>& Weights() const { return m_weights; }

  private:
    std::map<std::string, double> m_weights;
};
