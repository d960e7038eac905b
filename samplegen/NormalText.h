#pragma once
#include <QString>
#include <QStringList>

class CPrng;

// The words that normal pictures carry: letters, notes, listings, receipts, memes and cards.

// A sentence of everyday prose (minutes, letters, school notes).
QString ProseSentence(CPrng& prng);
// A line of a program or a terminal session.
QString CodeLine(CPrng& prng);
// The lines of a shop's till receipt, shop name first and total last.
QStringList ReceiptLines(CPrng& prng);
// Top and bottom line of a picture joke.
QStringList MemeLines(CPrng& prng);
// The greeting of a card ("Happy Birthday", "Merry Christmas", ...).
QString Greeting(CPrng& prng);
