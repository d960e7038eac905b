/*
 * Writes the text of invented offers from a table of templates, one entry per category. OfferLines
 * picks a headline, some body lines and a call to action, and passes each through Fill, which
 * replaces the marks in braces with random figures, names and addresses. Categories count from 1
 * while the tables count from 0, so the functions subtract one. The caption for private
 * photographs is made here too, from a list of its own.
 */
#include "OfferText.h"

#include <array>
#include <vector>

#include "Prng.h"

namespace {

using Lines = std::vector<const char*>;

// The templates of one category. Its position in kOffers is its number less one, so reordering the
// table renumbers the categories, and the titles in CategoryTitle must follow the same order.
struct Offer {
    const char* word;
    Lines headlines;
    Lines body;
    Lines action;
};

// Placeholders: {T} ticker, {P} price, {Q} percentage, {U} web address, {N} phone number.
const std::array<Offer, 6> kOffers = {{
    {"stock",
     {"STRONG BUY ALERT", "HOT STOCK PICK", "THIS STOCK WILL EXPLODE", "Investor Alert!"},
     {"Symbol: {T}", "Current price: {P}", "Target: {P} in 5 days", "Up {Q} this week",
      "Huge news release expected", "Watch it trade Monday", "Big PR campaign under way",
      "Undervalued - act before the crowd"},
     {"Get in NOW!", "Buy {T} before Monday", "Don't miss this one"}},
    {"pharmacy",
     {"ONLINE PHARMACY", "Cheap Meds Online", "SAVE UP TO {Q}", "Men's Health Store"},
     {"No prescription needed", "Pain relief from {P}", "Sleep aids - Diet pills",
      "Generic quality, low prices", "Discreet packaging", "Worldwide shipping",
      "Over 2000 products in stock", "Satisfaction guaranteed"},
     {"Order today: {U}", "Visit {U}", "Call {N}"}},
    {"watch",
     {"LUXURY WATCHES", "Swiss Style Replicas", "Designer Watches {Q} OFF", "Time for style"},
     {"Top quality replicas from {P}", "Gold and steel models", "Automatic movement",
      "Looks just like the original", "Free gift box", "1 year warranty",
      "Every famous model in stock"},
     {"Shop at {U}", "Order now - {U}", "Limited stock!"}},
    {"software",
     {"OEM SOFTWARE", "CHEAP SOFTWARE", "Download Software Now", "Software Sale {Q} OFF"},
     {"Office suite {P}", "Photo editor {P}", "Operating system {P}", "Antivirus 2007 {P}",
      "Instant download", "Full retail versions", "Serial numbers included",
      "All languages available"},
     {"Download at {U}", "Order at {U}", "Buy now and save!"}},
    {"loan",
     {"YOU ARE PRE-APPROVED", "LOW RATE MORTGAGE", "Refinance Today", "Need Cash Fast?"},
     {"Rates from {Q} APR", "Loans up to $250,000", "Bad credit OK", "No hidden fees",
      "Decision in 24 hours", "Lower your monthly payment", "Debt consolidation",
      "No obligation quote"},
     {"Apply now: {U}", "Call toll free {N}", "Act today!"}},
    {"dating",
     {"Lonely tonight?", "MEET SINGLES NEAR YOU", "Find Your Match", "She Wants To Chat"},
     {"Thousands of new profiles", "Free sign-up", "Singles in your area",
      "Real people, real dates", "Chat with photos", "No credit card needed",
      "Start talking tonight"},
     {"Join free at {U}", "Visit {U}", "Click here: {U}"}},
}};

// Counts on from `first` through 26 letters, so 'A' gives A to Z and 'a' gives a to z.
QString Letters(CPrng& prng, int count, char first) {
    QString text;
    for (int i = 0; i < count; ++i) text += QChar(first + prng.Below(26));
    return text;
}

// The ticker comes from the caller, so that all lines of an offer name the same one. {P} is
// replaced mark by mark, with a new price each time; the other marks are replaced all at once with
// a single value. Their values are drawn even when the pattern lacks them, so a line without a
// mark still moves the generator on.
QString Fill(const char* pattern, CPrng& prng, const QString& ticker) {
    QString text = QString::fromLatin1(pattern);
    text.replace("{T}", ticker);
    while (text.contains("{P}"))
        text.replace(text.indexOf("{P}"), 3,
                     QString("$%1.%2").arg(prng.Between(0, 99)).arg(prng.Between(10, 99)));
    // The second percent sign is plain text: a draw of 7 gives "70%".
    text.replace("{Q}", QString("%1%").arg(prng.Between(3, 9) * 10));
    text.replace("{U}", "www." + Letters(prng, prng.Between(5, 9), 'a') +
                            (prng.Percent(70) ? ".com" : ".net"));
    // The ranges start at 200 and 1000, so the groups have three and four digits without padding.
    text.replace("{N}", QString("1-8%1%2-%3-%4")
                            .arg(prng.Below(10))
                            .arg(prng.Below(10))
                            .arg(prng.Between(200, 999))
                            .arg(prng.Between(1000, 9999)));
    return text;
}

}  // namespace

// A category outside 1..6 makes at() throw std::out_of_range; 0 does too, as its index of -1 wraps
// to a huge one.
const char* CategoryWord(int category) {
    return kOffers.at(category - 1).word;
}

const char* CategoryTitle(int category) {
    static constexpr const char* kTitles[kSpamCategories] = {"stocks", "pharmacy", "watches",
                                                             "software", "loans", "dating"};
    // The category must be 1..6 here, as a plain array does not check its index.
    return kTitles[category - 1];
}

// Returns four to seven lines: the headline, two to five body lines and the action.
QStringList OfferLines(int category, CPrng& prng) {
    const Offer& offer = kOffers.at(category - 1);
    const QString ticker = Letters(prng, prng.Between(3, 4), 'A');
    QStringList lines{Fill(prng.Pick(offer.headlines), prng, ticker)};
    // A few body lines without repeats, then the call to action.
    std::vector<const char*> body = offer.body;
    // The body is a copy, so used lines can be struck out without touching the table. The lists
    // hold seven or eight lines, enough for the largest count; the test for empty covers a shorter
    // list.
    const int count = prng.Between(2, 5);
    for (int i = 0; i < count && !body.empty(); ++i) {
        const auto at = body.begin() + prng.Below(static_cast<int>(body.size()));
        lines << Fill(*at, prng, ticker);
        // Erased after its text was used, because erasing invalidates the iterator.
        body.erase(at);
    }
    lines << Fill(prng.Pick(offer.action), prng, ticker);
    return lines;
}

QString PhotoCaption(CPrng& prng) {
    static const std::array<const char*, 10> kCaptions = {
        "Summer %1",        "Our garden, %1",     "Happy birthday!", "Greetings from the coast",
        "Holiday %1",       "Spring is here",     "Day trip, %1",    "Morning walk",
        "For Grandma - %1", "View from the cabin"};
    const QString caption = QString::fromLatin1(prng.Pick(kCaptions));
    const int year = prng.Between(1998, 2008);
    // The year goes only into captions with a mark ("Summer 2003"), since Qt logs a warning when
    // arg() finds none. It is drawn in either case, so both kinds of caption use the same number
    // of draws.
    return caption.contains("%1") ? caption.arg(year) : caption;
}
