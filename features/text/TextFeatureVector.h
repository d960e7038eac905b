#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "features/text/OcrResult.h"

class CTextTokens;

// Words the engine is at least this sure of (0 to 100) are the ones the counts below use;
// photographs give many unsure fragments.
inline constexpr float kConfidentWord = 60;

// Length of the text feature vector.
inline constexpr int kTextFeatureDim = 8;

// Names of the values, in vector order.
const std::array<const char*, kTextFeatureDim>& TextFeatureNames();

// The text vector of one image:
//   0 ln(1 + confident words)         1 ln(1 + characters of confident words)
//   2 share of the image the confident words' boxes cover
//   3 mean confidence of all words / 100 (0 without words)
//   4 lines holding a confident word  5 share of confident words that are dictionary-like
//   6 confident words from the token list
//   7 1 when the deadline stopped the engine, else 0
std::vector<float> MakeTextFeatureVector(const COcrResult& result, const CTextTokens& tokens);

// Letters only (ASCII), at least three of them.
bool IsDictionaryLike(std::string_view word);

// The confident words in lower case without the punctuation around them, empty ones dropped:
// what the word score learns from.
std::vector<std::string> ScoringWords(const COcrResult& result);
