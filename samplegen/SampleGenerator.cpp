#include "SampleGenerator.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "FontSet.h"
#include "NormalPainter.h"
#include "OfferText.h"
#include "PhotoLibrary.h"
#include "Prng.h"
#include "SpamPainter.h"
#include "platform/TextCodec.h"
#include "sampleset/ZorvDoc.h"

namespace {

// Every 40th image carries no label, so the set also shows how unlabelled samples are treated.
constexpr int kUnlabelledEvery = 40;

// The label of image `index`: alternately spam and normal, and now and then unlabelled.
int PlanLabel(int index, CPrng& prng) {
    if (index % kUnlabelledEvery == kUnlabelledEvery - 1) return 0;
    return index % 2 == 0 ? prng.Between(1, kSpamCategories) : -1;
}

std::filesystem::path DocumentPath(const std::filesystem::path& folder) {
    std::filesystem::path full = std::filesystem::absolute(folder).lexically_normal();
    if (full.filename().empty()) full = full.parent_path();
    const std::string name = full.filename().empty() ? "samples" : full.filename().string();
    return full / (name + ".zvn");
}

bool LoadPhotos(const SampleOptions& options, CPhotoLibrary& photos, std::string& error) {
    if (!options.usePhotos) return true;
    if (options.photos.empty()) {
        photos.Load(DefaultPhotoFolder());  // none installed: painted landscapes instead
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

bool GenerateSamples(const SampleOptions& options, SampleSummary& summary, std::string& error) {
    summary = SampleSummary();
    EnsureGuiApplication();
    CPhotoLibrary photos;
    if (!LoadPhotos(options, photos, error)) return false;
    summary.photos = static_cast<int>(photos.Size());
    const CFontSet fonts;

    std::error_code ec;
    std::filesystem::create_directories(options.folder, ec);
    CZorvDoc doc;
    CSampleSet& set = doc.m_sampleSet;
    set.SetFolder(zv::ToWide(std::filesystem::absolute(options.folder).string() + "/"), u"*.jpg");
    for (int i = 0; i < options.count; ++i) {
        // Each image has a generator of its own, so image i is the same whatever the count.
        CPrng prng(options.seed * 0x100000001b3ull + static_cast<std::uint64_t>(i));
        const int label = PlanLabel(i, prng);
        // Unlabelled images are spam or normal alike; their name just does not say which.
        const bool spam = label > 0 || (label == 0 && prng.Percent(50));
        const cv::Mat image = spam ? PaintSpam(label > 0 ? label : prng.Between(1, kSpamCategories),
                                               prng, photos, fonts)
                                   : PaintNormal(prng, photos, fonts);
        const std::string name = SampleFileName(label, i);
        const int quality = spam ? prng.Between(55, 90) : prng.Between(75, 95);
        const auto path = options.folder / name;
        if (!WriteJpeg(path, image, quality)) {
            error = "cannot write " + path.string();
            return false;
        }
        set.AddSample(zv::ToWide(name), image.cols, image.rows, true);
        set.m_nImages = static_cast<int>(set.m_fileNames.size());
        (label > 0 ? summary.spam : label < 0 ? summary.normal : summary.unlabelled)++;
    }
    summary.document = DocumentPath(options.folder);
    return doc.OnSaveDocument(summary.document.string(), error);
}
