// The text vector from given words, the token list and the word score.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "features/text/TextFeatureVector.h"
#include "features/text/TextTokens.h"
#include "features/text/WordScorer.h"
#include "tests/TempDir.h"

namespace {

COcrWord Word(std::string text, cv::Rect box, float confidence, int line) {
    return {std::move(text), box, confidence, line};
}

}  // namespace

TEST(TextFeatureVector, ValuesOfGivenWords) {
    COcrResult result;
    result.m_scaledSize = {100, 50};
    result.m_bTimedOut = true;
    result.m_words = {
        Word("Cheap", {0, 0, 20, 10}, 90, 0),     // covers 200 pixels
        Word("$99", {10, 0, 20, 10}, 80, 0),      // overlaps the first by 100
        Word("x7", {0, 20, 10, 10}, 70, 1),       // not dictionary-like
        Word("blurry", {50, 20, 40, 20}, 30, 2),  // unsure: counts for the mean only
        Word("Café", {90, 40, 30, 30}, 60, 3),    // reaches past the image; é is two bytes
    };
    const CTextTokens tokens({"cheap", "$", "free"});
    const std::vector<float> v = MakeTextFeatureVector(result, tokens);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(kTextFeatureDim));
    EXPECT_FLOAT_EQ(v[0], std::log1p(4.0f));
    EXPECT_FLOAT_EQ(v[1], std::log1p(5.0f + 3 + 2 + 4));
    EXPECT_FLOAT_EQ(v[2], (300.0f + 100 + 100) / 5000);
    EXPECT_FLOAT_EQ(v[3], (90.0f + 80 + 70 + 30 + 60) / 5 / 100);
    EXPECT_FLOAT_EQ(v[4], 3);
    EXPECT_FLOAT_EQ(v[5], 1.0f / 4);  // Café holds a byte that is not an ASCII letter
    EXPECT_FLOAT_EQ(v[6], 2);
    EXPECT_FLOAT_EQ(v[7], 1);

    result.m_imageSize = {400, 200};  // the engine read it at a quarter of the size
    EXPECT_EQ(BoxInImage(result, result.m_words[1].m_box), cv::Rect(40, 0, 80, 40));

    EXPECT_EQ(ScoringWords(result), (std::vector<std::string>{"cheap", "99", "x7", "café"}));
    EXPECT_EQ(MakeTextFeatureVector(COcrResult{}, tokens), std::vector<float>(kTextFeatureDim, 0));
}

TEST(TextTokens, MatchingAndTheShippedList) {
    const CTextTokens tokens({"free", "loan", "$", "€", "%", ".com", "  ", "www."});
    const struct {
        const char* word;
        bool matches;
    } cases[] = {
        {"FREE!", true},       {"(Free)", true},   {"freedom", false}, {"loans", false},
        {"$99", true},         {"€10", true},      {"50%", true},      {"shop.COM", true},
        {"www.deals.biz", true}, {"cat", false},   {"", false},        {"www", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens.Matches(c.word), c.matches) << c.word;
    EXPECT_EQ(tokens.Size(), 7u);

    const std::filesystem::path shipped = FindTextTokenFile();
    ASSERT_FALSE(shipped.empty());
    const std::optional<CTextTokens> list = CTextTokens::Load(shipped);
    ASSERT_TRUE(list);
    for (const char* word : {"FREE", "offer", "Loan", "buy", "US$", "www.x.org", "99%", "x.com"})
        EXPECT_TRUE(list->Matches(word)) << word;
    EXPECT_FALSE(list->Matches("#"));  // comment lines are not tokens
    EXPECT_FALSE(CTextTokens::Load("/nonexistent/text-tokens.txt"));
}

TEST(WordScorer, LearnsFromTheTrainingRowsOnly) {
    // Rows 0-3 train, rows 4-7 test; the test rows hold words and labels of their own.
    const std::vector<std::vector<std::string>> words = {
        {"cheap", "pills", "now"}, {"cheap", "now"}, {"holiday", "beach"}, {"beach", "now"},
        {"secret", "cheap"},       {"secret"},       {"secret", "beach"},  {"secret"},
    };
    std::vector<int> labels = {1, 3, -1, -1, 2, 5, -1, 4};
    const std::vector<int> train = {0, 1, 2, 3};
    const CWordScorer scorer = CWordScorer::Fit(words, labels, train);

    EXPECT_EQ(scorer.Weights().count("secret"), 0u);
    EXPECT_GT(scorer.Weights().at("cheap"), 0);
    EXPECT_LT(scorer.Weights().at("beach"), 0);
    // In both spam images and one of the two normal ones: ln((2+1)/4) - ln((1+1)/4).
    EXPECT_NEAR(scorer.Weights().at("now"), std::log(1.5), 1e-12);
    // ln((2+1)/(2+2)) - ln((0+1)/(2+2)) = ln 3
    EXPECT_NEAR(scorer.Score({"cheap", "cheap", "secret"}), std::log(3.0), 1e-12);
    EXPECT_EQ(scorer.Score({"secret"}), 0);

    // Whatever the test rows say, the fit is the same.
    for (int row = 4; row < 8; ++row) labels[row] = -labels[row];
    EXPECT_EQ(CWordScorer::Fit(words, labels, train).Weights(), scorer.Weights());
    std::vector<std::vector<std::string>> otherTestWords = words;
    for (int row = 4; row < 8; ++row) otherTestWords[row] = {"cheap", "cheap", "beach"};
    EXPECT_EQ(CWordScorer::Fit(otherTestWords, labels, train).Weights(), scorer.Weights());
}

TEST(WordScorer, KeepsTheMostFrequentWords) {
    std::vector<std::vector<std::string>> words;
    std::vector<int> labels, rows;
    // word k appears in k + 1 images; unlabelled rows count for nothing.
    for (int k = 0; k < 5; ++k)
        for (int n = 0; n <= k; ++n) {
            words.push_back({"w" + std::to_string(k)});
            labels.push_back(n % 2 == 0 ? 1 : -1);
            rows.push_back(static_cast<int>(rows.size()));
        }
    words.push_back({"w0", "w0"});
    labels.push_back(0);
    rows.push_back(static_cast<int>(rows.size()));
    const CWordScorer scorer = CWordScorer::Fit(words, labels, rows, 3);
    std::vector<std::string> kept;
    for (const auto& [word, weight] : scorer.Weights()) kept.push_back(word);
    EXPECT_EQ(kept, (std::vector<std::string>{"w2", "w3", "w4"}));
}
