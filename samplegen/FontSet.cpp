#include "FontSet.h"

#include <QFile>
#include <QFontDatabase>
#include <array>
#include <map>

#include "Prng.h"

namespace {

struct FontFile {
    const char* path;
    SampleStyle style;
};

constexpr SampleStyle kA = SampleStyle::kA, kB = SampleStyle::kB;

// Regular and bold files of each family, so that bold text uses the bold face of the same
// package rather than a synthesised one. Style a: DejaVu and Liberation; style b: FreeFont and
// the URW faces.
constexpr std::array<FontFile, 28> kFontFiles = {{
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", kA},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", kA},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", kA},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", kA},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", kA},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", kA},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", kA},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", kA},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf", kA},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", kA},
    {"/usr/share/fonts/truetype/freefont/FreeSans.ttf", kB},
    {"/usr/share/fonts/truetype/freefont/FreeSansBold.ttf", kB},
    {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", kB},
    {"/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf", kB},
    {"/usr/share/fonts/truetype/freefont/FreeMono.ttf", kB},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/URWBookman-Demi.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/P052-Bold.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf", kB},
    {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf", kB},
}};

using Registered = std::vector<std::pair<QString, SampleStyle>>;

// Registered once per process: a second registration of the same files would give the font
// matcher duplicates to choose from, and the first images of a later run would differ.
const Registered& RegisteredFamilies() {
    static const Registered families = [] {
        Registered found;
        for (const FontFile& file : kFontFiles) {
            if (!QFile::exists(file.path)) continue;
            const int id = QFontDatabase::addApplicationFont(file.path);
            if (id < 0) continue;
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                bool known = false;
                for (const auto& [name, style] : found) known = known || name == family;
                if (!known) found.emplace_back(family, file.style);
            }
        }
        return found;
    }();
    return families;
}

}  // namespace

CFontSet::CFontSet() {
    Take(std::nullopt);
}

CFontSet::CFontSet(SampleStyle style) {
    Take(style);
}

void CFontSet::Take(std::optional<SampleStyle> style) {
    for (const auto& [family, owner] : RegisteredFamilies()) {
        if (style && owner != *style) continue;
        m_families.append(family);
        if (family.contains("Mono")) m_mono.append(family);
    }
}

QFont CFontSet::Pick(CPrng& prng, int pixelSize, bool bold) const {
    QFont font;
    if (!m_families.isEmpty()) font.setFamily(prng.Pick(m_families));
    font.setPixelSize(std::max(6, pixelSize));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont CFontSet::PickMono(CPrng& prng, int pixelSize) const {
    if (m_mono.isEmpty()) return Pick(prng, pixelSize, false);
    QFont font(prng.Pick(m_mono));
    font.setPixelSize(std::max(6, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
