#pragma once
#include <QString>
#include <QStringList>

class CPrng;

// The six kinds of offer, one per spam category digit 1..6.
constexpr int kSpamCategories = 6;

// "stock", "pharmacy", "watch", "software", "loan", "dating" for categories 1..6.
const char* CategoryWord(int category);
// The category's name in the folder's categories.csv: "stocks", ..., "loans", "dating".
const char* CategoryTitle(int category);

// Several lines of offer text of a category, headline first, with invented names and figures.
QStringList OfferLines(int category, CPrng& prng);

// A short caption as people write on their own pictures ("Summer 2007", "Happy birthday!").
QString PhotoCaption(CPrng& prng);
