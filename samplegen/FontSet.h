#pragma once
#include <QFont>
#include <QStringList>

class CPrng;

// The TrueType faces the images are written in: fixed files of named Debian font packages, so
// a seed renders the same text on every machine that has them.
class CFontSet {
  public:
    // Registers the faces found among the fixed files; needs a QGuiApplication.
    CFontSet();
    bool Empty() const { return m_families.isEmpty(); }
    const QStringList& Families() const { return m_families; }
    // A face at a pixel size, bold or not, chosen by the generator.
    QFont Pick(CPrng& prng, int pixelSize, bool bold) const;

  private:
    QStringList m_families;
};
