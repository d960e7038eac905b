#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "SampleSet.h"
#include "features/LayoutFeatures.h"
#include "platform/ImageLoader.h"
#include "platform/ParallelJobs.h"
#include "platform/TextCodec.h"

namespace {

// Names are decoded in blocks of this many per thread, then added and reported in order, so
// progress shows while the rest is still decoding.
constexpr int kNamesPerWorker = 8;

bool ReadStamp(const std::string& path, FileStamp& stamp) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    stamp.nSize = info.st_size;
    stamp.nModifiedSeconds = info.st_mtim.tv_sec;
    stamp.nModifiedNanoseconds = info.st_mtim.tv_nsec;
    return true;
}

// One decode of a file: its features, size and how the loader fared; the image itself only
// when asked to keep it.
struct Probe {
    SampleFeatures features;
    int nWidth = 0;
    int nHeight = 0;
    zv::LoadStatus status = zv::LoadStatus::kUndecodable;
    std::string reason;
    cv::Mat image;
};

Probe ProbeFile(const std::u16string& path, const zv::LoaderOptions& options,
                CFeatureEngine& engine, bool bKeepImage) {
    Probe probe;
    probe.features.bComputed = true;
    probe.features.strPath = path;
    const std::string narrow = zv::PathToNarrow(path);
    // A file that cannot be examined cannot be decoded either; it stays not loaded.
    if (!ReadStamp(narrow, probe.features.stamp)) {
        probe.status = zv::LoadStatus::kUnreadable;
        probe.reason = std::strerror(errno);
        return probe;
    }
    zv::LoadResult loaded = zv::LoadImageFile(narrow, options);
    probe.status = loaded.status;
    probe.reason = std::move(loaded.reason);
    if (!loaded.HasImage()) return probe;
    probe.features.bLoaded = true;
    probe.features.values = engine.Compute(loaded.image);
    probe.features.layout = ComputeLayoutFeatures(loaded.image, probe.features.stamp.nSize);
    probe.features.print = MakeImagePrint(loaded.image);
    probe.features.contentPrint = MakeImagePrint(loaded.image, PrintFrame::kContent);
    probe.nWidth = loaded.image.cols;
    probe.nHeight = loaded.image.rows;
    if (bKeepImage) probe.image = std::move(loaded.image);
    return probe;
}

// One engine per worker, made on first use by that worker.
class CEnginePool {
  public:
    explicit CEnginePool(int workers) : m_engines(static_cast<std::size_t>(workers)) {}
    CFeatureEngine& Get(int worker) {
        auto& engine = m_engines[static_cast<std::size_t>(worker)];
        if (!engine) engine = std::make_unique<CFeatureEngine>();
        return *engine;
    }

  private:
    std::vector<std::unique_ptr<CFeatureEngine>> m_engines;
};

}  // namespace

SampleFeatures& CSampleSet::FeatureSlot(int i) {
    if (m_sampleFeatures.size() < m_fileNames.size()) m_sampleFeatures.resize(m_fileNames.size());
    return m_sampleFeatures[static_cast<std::size_t>(i)];
}

bool CSampleSet::IsLoaded(int i) const {
    return InRange(i) && static_cast<std::size_t>(i) < m_sampleFeatures.size() &&
           m_sampleFeatures[i].bComputed && m_sampleFeatures[i].bLoaded;
}

const ImageFeatures& CSampleSet::GetFeatures(int i) const {
    static const ImageFeatures kNone;
    return IsLoaded(i) ? m_sampleFeatures[i].values : kNone;
}

void CSampleSet::SetCurrentSample(int i) {
    m_pCurrentImage.release();
    m_strPendingImage = GetFilePath(i);
    m_nCurrentImage = i;
}

void CSampleSet::DropCurrentImage() {
    m_pCurrentImage.release();
    m_strPendingImage.clear();
}

const cv::Mat& CSampleSet::GetCurrentImage() {
    if (!m_strPendingImage.empty()) {
        const std::u16string path = std::move(m_strPendingImage);
        LoadCurrentImage(path);
    }
    return m_pCurrentImage;
}

CSampleSet::ProbeOutcome CSampleSet::ProbeAndAddImage(std::u16string_view name) {
    ProbeOutcome result;
    ProbeAndAddImages({std::u16string(name)},
                      [&](std::size_t, const ProbeOutcome& outcome) { result = outcome; });
    return result;
}

void CSampleSet::ProbeAndAddImages(
    const std::vector<std::u16string>& names,
    const std::function<void(std::size_t index, const ProbeOutcome& outcome)>& afterEach,
    const std::function<bool()>& stop) {
    using Kind = ProbeOutcome::Kind;
    const int count = static_cast<int>(names.size());
    const int workers = zv::WorkerCount(count, Settings().nJobs);
    CEnginePool engines(workers);
    const int block = workers * kNamesPerWorker;
    std::vector<Probe> probes;
    for (int first = 0; first < count; first += block) {
        if (stop && stop()) return;
        const int size = std::min(block, count - first);
        probes.assign(static_cast<std::size_t>(size), Probe{});
        zv::ParallelFor(size, workers, [&](int k, int worker) {
            if (!IsStorableName(names[first + k])) return;  // never decoded
            // Only the last name's image can end up as the current image.
            const bool bLast = first + k == count - 1;
            probes[k] = ProbeFile(m_strFolder + names[first + k], Settings().loader,
                                  engines.Get(worker), bLast);
        });
        for (int k = 0; k < size; ++k) {
            if (k > 0 && stop && stop()) return;
            const std::u16string& name = names[first + k];
            Probe& probe = probes[k];
            ProbeOutcome outcome;
            if (!IsStorableName(name)) {
                outcome = {Kind::kSkipped,
                           "its name holds a line break, which a sample-set document cannot store"};
            } else {
                const bool bLast = first + k == count - 1;
                if (bLast) DropCurrentImage();
                if (probe.features.bLoaded) {
                    const int at = AddSample(name, probe.nWidth, probe.nHeight, true);
                    // A name already present now reads from this folder, so it keeps this decode.
                    FeatureSlot(at) = std::move(probe.features);
                    // Extract Feature names the current image by this index.
                    m_nCurrentImage = at;
                    m_nImages = static_cast<int>(m_fileNames.size());
                    if (bLast) m_pCurrentImage = std::move(probe.image);
                    outcome.kind =
                        probe.status == zv::LoadStatus::kDamaged ? Kind::kDamaged : Kind::kAdded;
                    if (outcome.kind == Kind::kDamaged) outcome.reason = std::move(probe.reason);
                } else {
                    outcome = {Kind::kSkipped, std::move(probe.reason)};
                }
            }
            if (afterEach) afterEach(static_cast<std::size_t>(first + k), outcome);
        }
    }
}

void CSampleSet::EnsureFeatures(const std::vector<int>& samples) {
    std::vector<int> stale;
    for (const int s : samples) {
        if (!InRange(s)) continue;
        const SampleFeatures& kept = FeatureSlot(s);
        const std::u16string path = GetFilePath(s);
        // A file that could not be examined keeps the default stamp, and so does a missing one.
        FileStamp now;
        ReadStamp(zv::PathToNarrow(path), now);
        const bool bSame = kept.bComputed && kept.strPath == path && now == kept.stamp;
        if (!bSame) stale.push_back(s);
    }
    const int workers = zv::WorkerCount(static_cast<int>(stale.size()), Settings().nJobs);
    CEnginePool engines(workers);
    // Each worker writes only the entries of its own samples; the vector is sized beforehand.
    if (m_sampleFeatures.size() < m_fileNames.size()) m_sampleFeatures.resize(m_fileNames.size());
    zv::ParallelFor(static_cast<int>(stale.size()), workers, [&](int k, int worker) {
        const int s = stale[k];
        m_sampleFeatures[s] =
            ProbeFile(GetFilePath(s), Settings().loader, engines.Get(worker), false).features;
    });
}
