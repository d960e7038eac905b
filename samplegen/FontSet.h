#pragma once
#include <QFont>
#include <QStringList>
#include <optional>
#include <string>

#include "SampleStyle.h"

class CPrng;

// The TrueType and OpenType faces the images are written in: fixed files of named Debian font
// packages, so a seed renders the same text on every machine that has them. Each style has
// faces of its own. The application's font database should hold these files alone
// (EnsureGuiApplication), so that no other installed font can stand in for one.
class CFontSet {
  public:
    // Registers the faces found among the fixed files (all styles' faces, or one style's);
    // needs a QGuiApplication.
    CFontSet();
    explicit CFontSet(SampleStyle style);
    bool Empty() const { return m_families.isEmpty(); }
    // Empty when every file of the set is there; else which one is not and its package.
    const std::string& Missing() const { return m_missing; }
    const QStringList& Families() const { return m_families; }
    // A face at a pixel size, bold or not, chosen by the generator.
    QFont Pick(CPrng& prng, int pixelSize, bool bold) const;
    // A fixed-pitch face of the set, for listings and receipts (a random face when none).
    QFont PickMono(CPrng& prng, int pixelSize) const;

  private:
    void Take(std::optional<SampleStyle> style);

    QStringList m_families;
    QStringList m_mono;
    std::string m_missing;
};
