/*
 * Turns the words an OCR pass found in one image into a fixed-length row of numbers and into
 * cleaned words for a word score. MakeTextFeatureVector and ScoringWords walk the same result and
 * both pass over words below kConfidentWord, so counts and scored words rest on the same
 * selection; the mean confidence alone takes in the doubtful words too. Values are told apart by
 * position, so the returned list and TextFeatureNames must change together.
 */
#include "TextFeatureVector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "features/text/TextTokens.h"

namespace {

bool Confident(const COcrWord& word) {
    return word.m_fConfidence >= kConfidentWord;
}

// Characters, not bytes: UTF-8 continuation bytes are not counted.
int CharacterCount(std::string_view text) {
    // "€10" is five bytes long; the two continuation bytes of the sign are left out, which gives
    // 3.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Share of the scaled image that the boxes cover, overlaps counted once.
double CoveredShare(const COcrResult& result) {
    const cv::Size size = result.m_scaledSize;
    if (size.area() <= 0) return 0;
    cv::Mat covered = cv::Mat::zeros(size, CV_8UC1);
    const cv::Rect whole(cv::Point(0, 0), size);
    // Painting a mask counts shared pixels once: two 10 x 10 boxes that overlap by 5 x 10 cover
    // 150 pixels, not 200. Clipping to the image is needed because OpenCV throws on a region that
    // reaches past the edge.
    for (const COcrWord& word : result.m_words)
        if (Confident(word)) covered(word.m_box & whole).setTo(1);
    return static_cast<double>(cv::countNonZero(covered)) / size.area();
}

// Bytes from 0x80 up count as part of the word, so a UTF-8 letter at either end is not cut off.
// Punctuation inside stays: "(Don't!)" becomes "don't", and "***" becomes empty.
std::string Normalised(std::string_view word) {
    auto isWordByte = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalnum(byte) || byte >= 0x80;
    };
    while (!word.empty() && !isWordByte(word.front())) word.remove_prefix(1);
    while (!word.empty() && !isWordByte(word.back())) word.remove_suffix(1);
    std::string lower(word);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

const std::array<const char*, kTextFeatureDim>& TextFeatureNames() {
    static const std::array<const char*, kTextFeatureDim> names = {
        "log_words", "log_characters", "box_share", "mean_confidence",
        "lines",     "dictionary_share", "token_words", "timed_out"};
    return names;
}

bool IsDictionaryLike(std::string_view word) {
    return word.size() >= 3 && std::all_of(word.begin(), word.end(), [](char c) {
               return std::isalpha(static_cast<unsigned char>(c)) != 0;
           });
}

std::vector<float> MakeTextFeatureVector(const COcrResult& result, const CTextTokens& tokens) {
    int words = 0, characters = 0, dictionaryLike = 0, tokenWords = 0;
    double confidenceSum = 0;
    std::set<int> lines;
    for (const COcrWord& word : result.m_words) {
        confidenceSum += word.m_fConfidence;
        if (!Confident(word)) continue;
        ++words;
        characters += CharacterCount(word.m_strText);
        lines.insert(word.m_nLine);
        // The raw text is tested here, so "free!" is not dictionary-like, while Matches strips the
        // punctuation itself.
        if (IsDictionaryLike(word.m_strText)) ++dictionaryLike;
        if (tokens.Matches(word.m_strText)) ++tokenWords;
    }
    const double meanConfidence =
        result.m_words.empty() ? 0 : confidenceSum / result.m_words.size() / 100;
    // The logarithm flattens large counts and keeps none at 0: 99 words give ln 100, about 4.6.
    return {static_cast<float>(std::log1p(words)),
            static_cast<float>(std::log1p(characters)),
            static_cast<float>(CoveredShare(result)),
            static_cast<float>(meanConfidence),
            static_cast<float>(lines.size()),
            words == 0 ? 0.0f : static_cast<float>(dictionaryLike) / words,
            static_cast<float>(tokenWords),
            result.m_bTimedOut ? 1.0f : 0.0f};
}

std::vector<std::string> ScoringWords(const COcrResult& result) {
    std::vector<std::string> words;
    for (const COcrWord& word : result.m_words) {
        if (!Confident(word)) continue;
        std::string normalised = Normalised(word.m_strText);
        if (!normalised.empty()) words.push_back(std::move(normalised));
    }
    return words;
}
