/*
 * Makes up the words for normal pictures by drawing from fixed phrase tables. Most functions
 * return one pick or a few picks joined together; the receipt also invents a date and prices and
 * adds them up. Nothing is remembered between calls, so a phrase can come again, and the text
 * depends on the state of the generator passed in.
 */
#include "NormalText.h"

#include <array>

#include "Prng.h"

namespace {

// The array sizes are written out. When an entry is removed the number must go down with it, or
// the last element becomes a null pointer that can be picked.
const std::array<const char*, 12> kSubjects = {
    "The committee", "Our neighbour", "The school trip", "My sister",   "The new kitchen",
    "The garden club", "Grandpa",     "The landlord",    "Our team",    "The choir",
    "The bus company", "The library"};
// Subjects are singular, verbs end in "to" and objects start with a plain verb, so that all 12 *
// 12 * 12 = 1728 combinations are grammatical. New entries must keep to this.
const std::array<const char*, 12> kVerbs = {
    "has agreed to",  "will try to",   "decided to",      "forgot to",  "would like to",
    "is planning to", "asked us to",   "has promised to", "managed to", "wants to",
    "hopes to",       "is going to"};
const std::array<const char*, 12> kObjects = {
    "meet again on Tuesday",     "paint the fence in May",   "move the party to Sunday",
    "collect the boxes at noon", "bring the photos along",   "fix the heating next week",
    "send the minutes by mail",  "book the hall for June",   "keep the receipts together",
    "water the plants daily",    "order more chairs",        "change the opening hours"};
// Leading spaces are part of an entry and show as indentation.
const std::array<const char*, 14> kCode = {
    "for (int i = 0; i < count; ++i) {", "    total += values[i];", "}",
    "return total / count;",             "def load(path):",         "    with open(path) as f:",
    "$ make -j2 && ./run_tests",         "ok 12 - parses the header", "git commit -m \"fix typo\"",
    "if (!file.exists()) return false;", "SELECT name FROM people;",
    "ls -l /home/anna/photos",           "error: missing semicolon", "const int size = 64;"};
const std::array<const char*, 10> kShops = {"CORNER MARKET", "FRESH BAKERY",   "CITY PHARMACY",
                                            "GARDEN CENTRE", "BOOK NOOK",      "PETROL STATION",
                                            "HARDWARE & CO", "THE TEA ROOM",   "FARM SHOP",
                                            "NEWSAGENT"};
// Names must stay within the 14 characters of the receipt's name column, or the price moves out of
// line.
const std::array<const char*, 14> kItems = {"Milk 1L", "Bread",    "Apples",    "Coffee",
                                            "Eggs x6", "Butter",   "Tea bags",  "Soap",
                                            "Nails",   "Batteries", "Newspaper", "Cheese",
                                            "Tomatoes", "Stamps"};
const std::array<const char*, 8> kMemeTop = {"WHEN YOU FINALLY",  "ME ON MONDAY",
                                             "NOBODY:",           "THAT MOMENT WHEN",
                                             "ONE DOES NOT SIMPLY", "WHEN THE WIFI",
                                             "MY CAT WHEN",       "EXPECTATION"};
const std::array<const char*, 8> kMemeBottom = {"FIND THE REMOTE",  "BEFORE COFFEE",
                                                "ME AT 3 AM",       "THE BUS IS LATE",
                                                "LEAVE EARLY",      "COMES BACK",
                                                "HEARS THE FRIDGE", "REALITY"};
const std::array<const char*, 8> kGreetings = {
    "Happy Birthday!", "Merry Christmas", "Congratulations!", "Get Well Soon",
    "Happy New Year",  "Thank You!",      "With Love",        "Best Wishes"};

}  // namespace

QString ProseSentence(CPrng& prng) {
    return QString("%1 %2 %3.")
        .arg(prng.Pick(kSubjects), prng.Pick(kVerbs), prng.Pick(kObjects));
}

// Lines are drawn independently, so several calls give a mixture with possible repeats, not a
// working program.
QString CodeLine(CPrng& prng) {
    return QString::fromLatin1(prng.Pick(kCode));
}

// Days stop at 28, so the date exists in any month. The year is a padded digit after "20", and the
// hour is not padded: 3, 11, 7, 9, 5 gives "03/11/2007  9:05".
QStringList ReceiptLines(CPrng& prng) {
    QStringList lines{QString::fromLatin1(prng.Pick(kShops)),
                      QString("%1/%2/20%3  %4:%5")
                          .arg(prng.Between(1, 28), 2, 10, QChar('0'))
                          .arg(prng.Between(1, 12), 2, 10, QChar('0'))
                          .arg(prng.Between(5, 9), 2, 10, QChar('0'))
                          .arg(prng.Between(8, 19))
                          .arg(prng.Between(0, 59), 2, 10, QChar('0'))};
    // Sums are kept in whole cents, so the total agrees exactly with the printed prices.
    int cents = 0;
    const int items = prng.Between(3, 9);
    for (int i = 0; i < items; ++i) {
        const int price = prng.Between(40, 1299);
        cents += price;
        // An item line is 14 + 1 + 3 + 1 + 2 = 21 characters wide. The cents are padded with a
        // zero: 405 prints as "4.05", not "4.5".
        lines << QString("%1 %2.%3")
                     .arg(QString::fromLatin1(prng.Pick(kItems)), -14)
                     .arg(price / 100, 3)
                     .arg(price % 100, 2, 10, QChar('0'));
    }
    // "TOTAL " and a field of 12 make 21 characters again, so the amounts line up in a fixed-pitch
    // face. The largest total, 9 * 1299 = 11691 cents, prints as 116.91.
    lines << QString("TOTAL %1.%2").arg(cents / 100, 12).arg(cents % 100, 2, 10, QChar('0'));
    lines << "THANK YOU";
    return lines;
}

// The halves are picked independently, so any top can meet any bottom. The braces fix the order of
// the draws, top first.
QStringList MemeLines(CPrng& prng) {
    return {QString::fromLatin1(prng.Pick(kMemeTop)), QString::fromLatin1(prng.Pick(kMemeBottom))};
}

QString Greeting(CPrng& prng) {
    return QString::fromLatin1(prng.Pick(kGreetings));
}
