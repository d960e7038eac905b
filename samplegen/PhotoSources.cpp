/*
 * Maps a sample style to a fixed table of wallpaper pictures and finds the file on disk that
 * stands for each. PhotoSourcesOf only joins table entries into names and paths, without looking
 * at the disk; SourceFile then checks one such path and, for a folder of sizes, chooses among the
 * files by the width in their names. A picture that is not there gives an empty path instead of an
 * exception, which CPhotoLibrary::Load turns into an entry in its list of missing names.
 */
#include "PhotoSources.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// One row of the table. The entries of `files` are joined to `folder`, so they may hold subfolders
// of it, as in "nature/Aqua.jpg".
struct Package {
    const char* package;
    const char* folder;
    std::vector<const char*> files;  // in `folder`; for wallpaper packages, folders of sizes
    // Set for the package as a whole, which keeps a picture from being offered to both styles.
    SampleStyle style;
};

// Photographs and artwork under free licences (GPL-2+, CC-BY, CC-BY-SA, CC0, MIT); transparent
// pictures are laid on a plain colour when read. Near-black or blank ones are left out.
const std::array<Package, 10> kPackages = {{
    {"plasma-workspace-wallpapers",
     "/usr/share/wallpapers",
     {"Altai",       "Autumn",   "BytheWater",   "Canopee",   "Cascade",  "Cluster",
      "ColdRipple",  "ColorfulCups", "DarkestHour", "Elarun", "EveningGlow", "FallenLeaf",
      "Flow",        "FlyingKonqui", "Grey",     "Honeywave", "IceCold",  "Kay",
      "Kite",        "Kokkini",  "MilkyWay",     "OneStandsOut", "Opal", "PastelHills",
      "Patak",       "Path",     "SafeLanding",  "Shell",     "Volna",    "summer_1am"},
     SampleStyle::kA},
    {"lomiri-wallpapers-16.04",
     "/usr/share/backgrounds",
     {"Bridge_by_Sander_Klootwijk.jpg", "Dragonfly_by_Bolly.jpg", "Picture_0B_by_freespace.jpg",
      "Picture_1A_by_freespace.jpg", "Wine_by_Jakkub_Mede.jpg",
      "aitzgorri_by_Aitzol_Berasategi.jpg", "analogpattern_by_Peter_Nerlich.jpg",
      "free_by_Peter_Nerlich.jpg", "friends_by_Aitzol_Berasategi.jpg",
      "greentock_by_Peter_Nerlich.jpg", "life_by_Aitzol_Berasategi.jpg",
      "picosdeeuropa_by_Aitzol_Berasategi.jpg", "seeding_by_Clements_Engelhardt.jpg",
      "sunset_by_Aitzol_Berasategi.jpg", "umang_by_Abhishek_Mudgal.jpg"},
     SampleStyle::kA},
    {"lomiri-wallpapers-20.04",
     "/usr/share/backgrounds",
     {"Fossa_by_Jasper_Roks.jpg", "Infinite-Sea_by_Aury88.jpg", "Kleiber_by_Lukas_Baubkus.jpg",
      "Painting-Colors_by__herobrine7gamer.jpg"},
     SampleStyle::kA},
    {"ukui-wallpapers",
     "/usr/share/backgrounds",
     {"2004default.jpg", "calla.png", "city.png", "desert.png", "firstgeneration.jpg",
      "fluent-color.png", "focal-ubuntukylin.png", "goldfish.png", "rhythm.jpg", "rollpaper.png",
      "string.jpg", "the-mouse.jpg"},
     SampleStyle::kA},
    {"mate-backgrounds",
     "/usr/share/backgrounds/mate",
     {"nature/Aqua.jpg", "nature/Blinds.jpg", "nature/Dune.jpg", "nature/FreshFlower.jpg",
      "nature/Garden.jpg", "nature/GreenMeadow.jpg", "nature/LadyBird.jpg", "nature/RainDrops.jpg",
      "nature/Storm.jpg", "nature/TwoWings.jpg", "nature/Wood.jpg", "nature/YellowFlower.jpg",
      "abstract/Elephants.jpg", "abstract/Arc-Colors-Transparent-Wallpaper.png",
      "abstract/Flow.png", "abstract/Gulp.png", "abstract/Silk.png", "abstract/Spring.png",
      "abstract/Waves.png", "desktop/GreenTraditional.jpg", "desktop/Float-into-MATE.png",
      "desktop/Stripes.png", "desktop/Ubuntu-Mate-Cold-no-logo.png",
      "desktop/Ubuntu-Mate-Radioactive-no-logo.png", "desktop/Ubuntu-Mate-Warm-no-logo.png"},
     SampleStyle::kB},
    {"gnome-backgrounds",
     "/usr/share/backgrounds/gnome",
     {"adwaita-l.webp", "grid-l.webp", "licorice-l.webp", "pixels-l.webp", "symbolic-l.webp",
      "truchet-l.webp", "vnc-l.webp", "wood-l.webp"},
     SampleStyle::kA},
    {"lxqt-themes",
     "/usr/share/lxqt/wallpapers",
     {"Butterfly-Kenneth-Wimer.jpg", "after-the-rain.jpg", "fog.jpg", "this-is-not-windows.jpg",
      "Valendas.png", "appleflower.png", "beam.png", "butterfly.png", "cloud.png", "drop.png",
      "flowers.png", "kde-plasma.png", "plasma_arch.png", "simple_blue_widescreen.png",
      "triangles.png", "triangles-logo.png", "waves-purple-logo.jpg"},
     SampleStyle::kB},
    {"xfdesktop4-data",
     "/usr/share/backgrounds/xfce",
     {"xfce-blue.jpg", "xfce-teal.jpg", "xfce-stripes.png", "xfce-verticals.png"},
     SampleStyle::kB},
    {"lxde-common",
     "/usr/share/lxde/wallpapers",
     {"lxde_blue.jpg", "lxde_green.jpg", "lxde_red.jpg"},
     SampleStyle::kB},
    {"sway-backgrounds", "/usr/share/backgrounds/sway", {"Sway_Wallpaper_Blue_1920x1080.png"},
     SampleStyle::kB},
}};

// Turns a table entry into the last part of a source name. "nature/Aqua.jpg" gives "Aqua", without
// its subfolder, while a folder name such as "Altai" has no extension and stays whole. Two files
// of a package that differ only in subfolder or extension would get the same name, and
// CPhotoLibrary looks its photos up by name.
std::string Stem(const std::string& file) {
    const std::filesystem::path path(file);
    return path.has_extension() ? path.stem().string() : file;
}

// "1920x1080.jpg" -> 1920 x 1080; false for other names.
bool SizeOfName(const std::filesystem::path& file, int& width, int& height) {
    // The width may be written even when the result is false: "5120.png" fills it and then fails
    // at the missing "x". Callers must not use the numbers before checking the result.
    return std::sscanf(file.stem().c_str(), "%dx%d", &width, &height) == 2;
}

}  // namespace

std::vector<PhotoSource> PhotoSourcesOf(SampleStyle style) {
    std::vector<PhotoSource> sources;
    for (const Package& package : kPackages) {
        if (package.style != style) continue;
        // Table order is kept, and CPhotoLibrary draws photos by index, so moving or inserting an
        // entry changes which photo a seed gets.
        for (const char* file : package.files)
            sources.push_back({std::string(package.package) + "/" + Stem(file), package.package,
                               std::filesystem::path(package.folder) / file, style});
    }
    return sources;
}

std::filesystem::path SourceFile(const PhotoSource& source) {
    std::error_code ec;
    // With an error code given, a path that does not exist is simply no directory, and the exists
    // check then yields the empty path.
    if (!std::filesystem::is_directory(source.path, ec))
        return std::filesystem::exists(source.path, ec) ? source.path : std::filesystem::path();
    std::vector<std::filesystem::path> sizes;
    // A folder without contents/images sets the error code and ends the loop at once; no sizes are
    // found and the result is empty.
    for (std::filesystem::directory_iterator it(source.path / "contents" / "images", ec), end;
         !ec && it != end; it.increment(ec))
        sizes.push_back(it->path());
    // Directory order differs between machines. The comparisons below are strict, so the first of
    // several equal widths wins, and sorting makes that the same file everywhere.
    std::sort(sizes.begin(), sizes.end());
    std::filesystem::path best, narrowest;
    int bestWidth = 0, narrowestWidth = 1 << 30;
    for (const auto& file : sizes) {
        int w = 0, h = 0;
        if (!SizeOfName(file, w, h)) continue;
        if (w < narrowestWidth) narrowestWidth = w, narrowest = file;
        // With 1080x1920, 2560x1600 and 5120x2880 the choice is 2560x1600. Without that one, the
        // portrait file and the one that is too wide leave `best` empty, and the narrowest,
        // 1080x1920, is returned.
        if (w >= h && w <= 2560 && w > bestWidth) bestWidth = w, best = file;
    }
    return best.empty() ? narrowest : best;
}
