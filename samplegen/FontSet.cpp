#include "FontSet.h"

#include <QFile>
#include <QFontDatabase>
#include <array>

#include "Prng.h"

namespace {

// Regular and bold files of each family, so that bold text uses the bold face of the same
// package rather than a synthesised one.
constexpr std::array<const char*, 12> kFontFiles = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf",
};

// Registered once per process: a second registration of the same files would give the font
// matcher duplicates to choose from, and the first images of a later run would differ.
QStringList RegisterFonts() {
    QStringList families;
    for (const char* file : kFontFiles) {
        if (!QFile::exists(file)) continue;
        const int id = QFontDatabase::addApplicationFont(file);
        if (id < 0) continue;
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families.append(family);
    }
    return families;
}

}  // namespace

CFontSet::CFontSet() {
    static const QStringList families = RegisterFonts();
    m_families = families;
}

QFont CFontSet::Pick(CPrng& prng, int pixelSize, bool bold) const {
    QFont font;
    if (!m_families.isEmpty()) font.setFamily(prng.Pick(m_families));
    font.setPixelSize(std::max(6, pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
