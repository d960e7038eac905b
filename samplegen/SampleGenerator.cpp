#include "SampleGenerator.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "CampaignPlan.h"

#include "FontSet.h"
#include "NormalPainter.h"
#include "OfferText.h"
#include "PaintThreads.h"
#include "PhotoLibrary.h"
#include "Prng.h"
#include "SampleShape.h"
#include "SpamTemplate.h"
#include "Variation.h"
#include "platform/TextCodec.h"
#include "sampleset/CategoryNames.h"
#include "sampleset/ZorvDoc.h"

namespace {

std::filesystem::path DocumentPath(const std::filesystem::path& folder) {
    std::filesystem::path full = std::filesystem::absolute(folder).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    const std::string name = full.filename().empty() ? "samples" : full.filename().string();
    return full / (name + ".zvn");
}

bool LoadPhotos(const SampleOptions& options, CPhotoLibrary& photos,
                std::vector<std::string>& missing, std::string& error) {
    if (!options.usePhotos) return true;
    if (options.photos.empty()) {
        // Whatever of the style's sources is installed; none: painted landscapes instead.
        photos.Load(PhotoSourcesOf(options.style), missing);
        return true;
    }
    if (photos.Load(options.photos) == 0) {
        error = "no JPEG or PNG photos in " + options.photos.string();
        return false;
    }
    return true;
}

bool WriteJpeg(const std::filesystem::path& path, const cv::Mat& image, int quality) {
    try {
        return cv::imwrite(path.string(), image, {cv::IMWRITE_JPEG_QUALITY, quality});
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

namespace {

// Fontconfig's configuration for the generator: no font folder, so that the files CFontSet
// adds are the only fonts to match or fall back to, and fixed rendering settings, so that
// neither the machine's fonts nor the user's configuration change a pixel.
constexpr char kFontConfig[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";

// Points fontconfig at kFontConfig; it must run before anything in the process reads fonts.
void UsePrivateFontConfig() {
    static QTemporaryDir folder;
    QFile file(folder.filePath("fonts.conf"));
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(kFontConfig) < 0) {
        std::fprintf(stderr, "zorvane-samples: cannot write a font configuration in %s\n",
                     qPrintable(QDir::tempPath()));
        return;
    }
    file.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
    qunsetenv("FONTCONFIG_SYSROOT");
}

}  // namespace

void EnsureGuiApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    UsePrivateFontConfig();
    // Nothing here uses the runtime folder; its absence is not worth a warning.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.startsWith("QStandardPaths: XDG_RUNTIME_DIR"))
                previous(type, context, message);
        });
    // Painted off screen, whatever QT_QPA_PLATFORM says: a display is neither needed nor
    // wanted, and another platform could bring font settings of its own.
    static int argc = 3;
    static char name[] = "zorvane-samples";
    static char platformOption[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platformOption, platform, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

std::string SampleFileName(int label, int index) {
    char name[64];
    if (label > 0)
        std::snprintf(name, sizeof name, "%d%s_%05d.jpg", label, CategoryWord(label), index);
    else if (label < 0)
        std::snprintf(name, sizeof name, "zzz_image_%05d.jpg", index);
    else
        std::snprintf(name, sizeof name, "new_%05d.jpg", index);
    return name;
}

namespace {

// A campaign's template is painted once; its images are variants of that picture.
struct Design {
    cv::Mat image;
    std::string source;
};

Design PaintDesign(const SpamTemplate& design, const CPhotoLibrary& photos,
                   const CFontSet& fonts) {
    Design painted;
    std::string photo;
    painted.image = PaintTemplate(design, photos, fonts, photo);
    painted.source = TemplateFamilyName(design.style, design.family);
    if (!photo.empty()) painted.source += " on " + photo;
    return painted;
}

// What became of one image, gathered in index order once all are written.
struct MadeImage {
    std::string name;
    std::string source;
    cv::Size size;
    bool written = false;
};

std::string CampaignName(SampleStyle style, int campaign) {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%03d", StyleName(style), campaign + 1);
    return name;
}

// Paints the templates of the campaigns that the plans send, each once.
std::vector<Design> PaintDesigns(const std::vector<ImagePlan>& plans, const CCampaignPlan& plan,
                                 const CPhotoLibrary& photos, const CFontSet& fonts) {
    std::vector<Design> designs(plan.Campaigns().size());
    std::vector<int> used;
    std::vector<bool> seen(designs.size(), false);
    for (const ImagePlan& planned : plans)
        if (planned.spam && !seen[static_cast<std::size_t>(planned.campaign)])
            seen[static_cast<std::size_t>(planned.campaign)] = true, used.push_back(planned.campaign);
    PaintInParallel(static_cast<int>(used.size()), [&](int k) {
        const auto campaign = static_cast<std::size_t>(used[static_cast<std::size_t>(k)]);
        designs[campaign] = PaintDesign(plan.Campaigns()[campaign], photos, fonts);
    });
    return designs;
}

}  // namespace

bool GenerateSamples(const SampleOptions& options, SampleSummary& summary, std::string& error) {
    summary = SampleSummary();
    EnsureGuiApplication();
    CPhotoLibrary photos;
    if (!LoadPhotos(options, photos, summary.missing, error)) return false;
    summary.photos = static_cast<int>(photos.Size());
    const CFontSet fonts(options.style);
    if (!fonts.Missing().empty()) {
        error = fonts.Missing();
        return false;
    }

    std::error_code ec;
    std::filesystem::create_directories(options.folder, ec);
    CZorvDoc doc;
    CSampleSet& set = doc.m_sampleSet;
    set.SetFolder(zv::ToWide(std::filesystem::absolute(options.folder).string() + "/"), u"*.jpg");
    CCampaignPlan plan(options.seed, options.style);
    std::vector<ImagePlan> plans;
    for (int i = 0; i < options.count; ++i) plans.push_back(plan.Next(i));
    const std::vector<Design> designs = PaintDesigns(plans, plan, photos, fonts);
    const std::uint64_t styleSalt = options.style == SampleStyle::kB ? 0x2545f4914f6cdd1dull : 0;
    std::vector<MadeImage> made(plans.size());
    // Every image depends on its index alone, so they are made on all cores in any order.
    PaintInParallel(options.count, [&](int i) {
        const ImagePlan& planned = plans[static_cast<std::size_t>(i)];
        MadeImage& result = made[static_cast<std::size_t>(i)];
        // Each image has a generator of its own, so image i is the same whatever the count.
        CPrng prng((options.seed * 0x100000001b3ull + static_cast<std::uint64_t>(i)) ^ styleSalt);
        cv::Mat image;
        if (planned.spam) {
            const Design& design = designs[static_cast<std::size_t>(planned.campaign)];
            image = MakeVariant(design.image, prng);
            result.source = design.source;
        } else {
            image = PaintNormal(prng, DrawShape(prng), photos, fonts, result.source);
        }
        // Mail is forwarded and re-sent: some images were saved as JPEG once before.
        if (prng.Percent(35)) image = Reencode(image, DrawQuality(prng));
        const int quality = DrawQuality(prng);
        result.name = SampleFileName(planned.label, i);
        result.size = image.size();
        result.written = WriteJpeg(options.folder / result.name, image, quality);
    });
    std::string sources = "file,source,campaign\n";
    for (std::size_t i = 0; i < made.size(); ++i) {
        const MadeImage& result = made[i];
        if (!result.written) {
            error = "cannot write " + (options.folder / result.name).string();
            return false;
        }
        const ImagePlan& planned = plans[i];
        sources += result.name + "," + result.source + "," +
                   (planned.spam ? CampaignName(options.style, planned.campaign) : "") + "\n";
        set.InsertSample(zv::ToWide(result.name), result.size.width, result.size.height);
        const int label = planned.label;
        (label > 0 ? summary.spam : label < 0 ? summary.normal : summary.unlabelled)++;
    }
    summary.campaigns = static_cast<int>(plan.Campaigns().size());
    const auto csv = options.folder / "sources.csv";
    std::ofstream out(csv, std::ios::binary);
    if (!(out << sources) || !out.flush()) {
        error = "cannot write " + csv.string();
        return false;
    }
    CategoryNames names;
    for (int c = 1; c <= kSpamCategories; ++c) names.Set(c, CategoryTitle(c));
    if (!WriteCategoryNames(options.folder.string(), names, error)) return false;
    summary.document = DocumentPath(options.folder);
    return doc.OnSaveDocument(summary.document.string(), error);
}
