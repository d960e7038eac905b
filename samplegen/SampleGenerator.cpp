#include "SampleGenerator.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "CampaignPlan.h"

#include "FontSet.h"
#include "NormalPainter.h"
#include "OfferText.h"
#include "PhotoLibrary.h"
#include "Prng.h"
#include "SampleShape.h"
#include "SpamTemplate.h"
#include "Variation.h"
#include "platform/TextCodec.h"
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

void EnsureGuiApplication() {
    if (QGuiApplication::instance() != nullptr) return;
    // The images are painted off screen: a display is neither needed nor wanted.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Nothing here uses the runtime folder; its absence is not worth a warning.
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.startsWith("QStandardPaths: XDG_RUNTIME_DIR"))
                previous(type, context, message);
        });
    static int argc = 1;
    static char name[] = "zorvane-samples";
    static char* argv[] = {name, nullptr};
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

const Design& DesignOf(int campaign, const CCampaignPlan& plan, std::map<int, Design>& designs,
                       const CPhotoLibrary& photos, const CFontSet& fonts) {
    auto found = designs.find(campaign);
    if (found != designs.end()) return found->second;
    const SpamTemplate& design = plan.Campaigns()[static_cast<std::size_t>(campaign)];
    Design painted;
    std::string photo;
    painted.image = PaintTemplate(design, photos, fonts, photo);
    painted.source = TemplateFamilyName(design.style, design.family);
    if (!photo.empty()) painted.source += " on " + photo;
    return designs.emplace(campaign, std::move(painted)).first->second;
}

std::string CampaignName(SampleStyle style, int campaign) {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%03d", StyleName(style), campaign + 1);
    return name;
}

}  // namespace

bool GenerateSamples(const SampleOptions& options, SampleSummary& summary, std::string& error) {
    summary = SampleSummary();
    EnsureGuiApplication();
    CPhotoLibrary photos;
    if (!LoadPhotos(options, photos, summary.missing, error)) return false;
    summary.photos = static_cast<int>(photos.Size());
    const CFontSet fonts(options.style);

    std::error_code ec;
    std::filesystem::create_directories(options.folder, ec);
    CZorvDoc doc;
    CSampleSet& set = doc.m_sampleSet;
    set.SetFolder(zv::ToWide(std::filesystem::absolute(options.folder).string() + "/"), u"*.jpg");
    CCampaignPlan plan(options.seed, options.style);
    std::map<int, Design> designs;
    std::string sources = "file,source,campaign\n";
    const std::uint64_t styleSalt = options.style == SampleStyle::kB ? 0x2545f4914f6cdd1dull : 0;
    for (int i = 0; i < options.count; ++i) {
        const ImagePlan planned = plan.Next(i);
        // Each image has a generator of its own, so image i is the same whatever the count.
        CPrng prng((options.seed * 0x100000001b3ull + static_cast<std::uint64_t>(i)) ^ styleSalt);
        std::string source;
        cv::Mat image;
        if (planned.spam) {
            const Design& design = DesignOf(planned.campaign, plan, designs, photos, fonts);
            image = MakeVariant(design.image, prng);
            source = design.source;
        } else {
            image = PaintNormal(prng, DrawShape(prng), photos, fonts, source);
        }
        // Mail is forwarded and re-sent: some images were saved as JPEG once before.
        if (prng.Percent(35)) image = Reencode(image, DrawQuality(prng));
        const int quality = DrawQuality(prng);
        const std::string name = SampleFileName(planned.label, i);
        const auto path = options.folder / name;
        if (!WriteJpeg(path, image, quality)) {
            error = "cannot write " + path.string();
            return false;
        }
        sources += name + "," + source + "," +
                   (planned.spam ? CampaignName(options.style, planned.campaign) : "") + "\n";
        set.AddSample(zv::ToWide(name), image.cols, image.rows, true);
        set.m_nImages = static_cast<int>(set.m_fileNames.size());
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
    summary.document = DocumentPath(options.folder);
    return doc.OnSaveDocument(summary.document.string(), error);
}
