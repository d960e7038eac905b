/*
 * Registers a fixed list of font files with Qt and hands out random fonts from the families they
 * contain. The first CFontSet built in the process triggers the registration, and each later one
 * reads the same stored result. A set copies out the families of one style, or of both, and keeps
 * a message about the first file it lacks. Pick and PickMono then draw from those lists with the
 * caller's generator, so the same generator state and the same installed fonts give the same
 * choice.
 */
#include "FontSet.h"

#include <QFile>
#include <QFontDatabase>
#include <array>
#include <vector>

#include "Prng.h"

namespace {

// One row of the table below. The style decides which sets may use the file, and the package name
// goes into the message shown when it is missing.
struct FontFile {
    const char* path;
    SampleStyle style;
    const char* package;  // the Debian package that installs it
};

// Short names that keep the table rows readable.
constexpr SampleStyle kA = SampleStyle::kA, kB = SampleStyle::kB;

// Every face of each family that its package ships (regular, bold, italic), so that bold and
// italic text use the package's own faces rather than synthesised ones or another package's.
// Style a: DejaVu and Liberation; style b: FreeFont and the URW faces.
constexpr std::array<FontFile, 61> kFontFiles = {{
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf", kA, "fonts-dejavu-core"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf", kA,
     "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", kA,
     "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-Italic.ttf", kA, "fonts-liberation2"},
    {"/usr/share/fonts/truetype/liberation2/LiberationMono-BoldItalic.ttf", kA,
     "fonts-liberation2"},
    {"/usr/share/fonts/truetype/freefont/FreeSans.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSansBold.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSansOblique.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSansBoldOblique.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSerif.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSerifItalic.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeSerifBoldItalic.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeMono.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeMonoOblique.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/truetype/freefont/FreeMonoBoldOblique.ttf", kB, "fonts-freefont-ttf"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Oblique.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-BoldOblique.otf", kB,
     "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWBookman-Demi.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWBookman-LightItalic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWBookman-DemiItalic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWGothic-BookOblique.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/URWGothic-DemiOblique.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/P052-Bold.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/P052-Italic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/P052-BoldItalic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/C059-Roman.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/C059-Bold.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/C059-Italic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Italic.otf", kB, "fonts-urw-base35"},
    {"/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-BoldItalic.otf", kB, "fonts-urw-base35"},
}};

// What registration found. `families` holds each family name once with the style that owns it, and
// `missing` points into kFontFiles, which lives as long as the program, so the pointers stay
// valid.
struct Registration {
    std::vector<std::pair<QString, SampleStyle>> families;
    std::vector<const FontFile*> missing;  // absent or unreadable
};

// Registered once per process: a second registration of the same files would give the font
// matcher duplicates to choose from, and the first images of a later run would differ.
const Registration& Registered() {
    // A function-local static is initialised on the first call, and other threads wait for it to
    // finish. Fonts installed while the program runs are therefore not noticed until it is started
    // again.
    static const Registration registration = [] {
        Registration found;
        // Table order fixes the order of the families, and with it which one a given random draw
        // selects. Moving or inserting rows can change the images generated from the same seed.
        for (const FontFile& file : kFontFiles) {
            // Qt also returns -1 for a file it cannot load, so an absent file and an unreadable
            // one take the same path below.
            const int id =
                QFile::exists(file.path) ? QFontDatabase::addApplicationFont(file.path) : -1;
            if (id < 0) {
                found.missing.push_back(&file);
                continue;
            }
            // Regular, bold and italic files usually report the same family name. Four DejaVu Sans
            // files, for example, should leave one entry, not four, or the family would fill four
            // places in the list that Pick draws from.
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                bool known = false;
                for (const auto& [name, style] : found.families) known = known || name == family;
                // The first file to bring a family decides its style; later files with that name
                // change nothing.
                if (!known) found.families.emplace_back(family, file.style);
            }
        }
        return found;
    }();
    return registration;
}

}  // namespace

// Without a style the set takes the families of both, and a missing file of either one sets the
// message.
CFontSet::CFontSet() {
    Take(std::nullopt);
}

CFontSet::CFontSet(SampleStyle style) {
    Take(style);
}

// Fills the lists and the message for one style, or for all files when `style` is empty. Both
// constructors go through it, and it appends, so it is meant to run once per set.
void CFontSet::Take(std::optional<SampleStyle> style) {
    for (const FontFile* file : Registered().missing) {
        // A missing file of the other style does not concern this set and must not raise a
        // message.
        if (style && file->style != *style) continue;
        // Only the first missing file in table order is reported. If its package is installed and
        // another is still absent, the next run names that one.
        if (m_missing.empty())
            m_missing = std::string("the font ") + file->path + " is missing: install " +
                        file->package + " (apt-get install " + file->package + ")";
    }
    // Families that did register are taken even when some files are missing, so a set can have
    // both a message and usable fonts.
    for (const auto& [family, owner] : Registered().families) {
        if (style && owner != *style) continue;
        m_families.append(family);
        // Fixed-width families are recognised by name, with case significant, as in "Liberation
        // Mono". They stay in m_families too, so Pick may also return one.
        if (family.contains("Mono")) m_mono.append(family);
    }
}

// Takes one draw from the generator when the set has families, and none when it is empty. With no
// families the font keeps the application's default family, so text can still be drawn, but later
// draws from the same generator then shift.
QFont CFontSet::Pick(CPrng& prng, int pixelSize, bool bold) const {
    QFont font;
    if (!m_families.isEmpty()) font.setFamily(prng.Pick(m_families));
    // Qt requires a pixel size above zero, and the floor of 6 also covers a caller whose computed
    // size comes out tiny or negative.
    font.setPixelSize(std::max(6, pixelSize));
    font.setBold(bold);
    // Without hinting, glyph outlines are not fitted to the pixel grid, so letter shapes keep
    // their proportions at small sizes.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Like Pick, but from the fixed-width families and without a bold option.
QFont CFontSet::PickMono(CPrng& prng, int pixelSize) const {
    // With no fixed-width family any family will do, so a caller gets a font either way but cannot
    // rely on equal letter widths.
    if (m_mono.isEmpty()) return Pick(prng, pixelSize, false);
    QFont font(prng.Pick(m_mono));
    font.setPixelSize(std::max(6, pixelSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
