#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "classifier/BoostingTree.h"
#include "features/FeatureKind.h"
#include "features/ImagePrint.h"
#include "features/ImageFeatures.h"
#include "sampleset/DecodeSettings.h"
#include "sampleset/SampleSplit.h"

class CIntegralHist;
namespace zv {
class CArchive;
struct LoadResult;
class CWriteFailures;
class CWorkFolder;
}  // namespace zv

// What identifies the content of a sample's file: its size and modification time.
struct FileStamp {
    std::int64_t nSize = -1;
    std::int64_t nModifiedSeconds = 0;
    std::int64_t nModifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// Both feature vectors of a sample, kept from its last decode together with the file they came
// from, so that later steps need not decode it again while the file is unchanged.
struct SampleFeatures {
    bool bComputed = false;  // whether the file was decoded; bLoaded tells if that worked
    bool bLoaded = false;
    std::u16string strPath;
    FileStamp stamp;
    ImageFeatures values;
    // The layout feature (features/LayoutFeatures.h), from the same decode; the trees never
    // see it.
    std::vector<double> layout;
    // The text feature (features/text/), filled only when a learner asks for it; empty until
    // then. The trees never see it either.
    std::vector<double> text;
    // The confident words read with it (ScoringWords), from which the word score is learnt.
    std::vector<std::string> textWords;
    // The prints of the same decode (features/ImagePrint.h): of the picture, which groups
    // near-duplicates, and of its content, which a filter's memory of known images keeps.
    std::optional<ImagePrint> print;
    std::optional<ImagePrint> contentPrint;
    const std::optional<ImagePrint>& PrintIn(PrintFrame frame) const {
        return frame == PrintFrame::kContent ? contentPrint : print;
    }
    std::optional<ImagePrint>& PrintIn(PrintFrame frame) {
        return frame == PrintFrame::kContent ? contentPrint : print;
    }
};


// The document's data: the samples of one folder with sizes and labels, and everything the
// later stages compute from them. Other parts read and change the fields directly.
class CSampleSet {
  public:
    CSampleSet();
    ~CSampleSet();
    CSampleSet(const CSampleSet&) = delete;
    CSampleSet& operator=(const CSampleSet&) = delete;

    // Empties samples, counts, index lists, feature rows and the current image; keeps folder,
    // pattern, trees and histogram engines.
    void ClearSampleSet();
    void SetFolder(std::u16string folder, std::u16string pattern);

    // 1..6 for a name starting with that digit, -1 for "zzz_", else 0.
    static int LabelFromFileName(std::u16string_view name);

    // Inserts a sample; sorted mode keeps names ascending by ASCII-lower-cased code units and
    // drops a name equal to an existing one after lower-casing. Does not touch m_nImages.
    // Returns the index of the sample that holds the name.
    int AddSample(std::u16string_view name, int width, int height, bool sorted);
    // AddSample in sorted mode with the set's count following: for those that build a set
    // outside a load (the sample generator, Import Mail).
    int InsertSample(std::u16string_view name, int width, int height);

    std::u16string GetFileName(int i) const;
    std::u16string GetFilePath(int i) const;
    int GetLabel(int i) const;
    // Changes the label of sample i and moves it between m_nSpam and m_nNormal; false (and
    // nothing changed) when i is out of range.
    bool SetLabel(int i, int label);
    bool InRange(int i) const {
        return i >= 0 && i < m_nImages && i < static_cast<int>(m_fileNames.size());
    }

    // Loads sample i as the current image; nullptr when out of range or undecodable.
    const cv::Mat* LoadImageByIndex(int i);
    // The current image; one that a step only named (by its kept features) is decoded here.
    const cv::Mat& GetCurrentImage();

    // What became of one file of a folder: added, added although damaged (what decoded of it
    // is used), or skipped; `reason` says why for the last two.
    struct ProbeOutcome {
        enum class Kind { kAdded, kDamaged, kSkipped };
        Kind kind = Kind::kSkipped;
        std::string reason;
    };

    // Decodes folder + name to learn its size and inserts it sorted when it loads; the decoded
    // image stays as the current image, under that sample's index. Both feature vectors are
    // computed from that decode and kept with the sample. A name that a document could not
    // store (one holding a line break) is skipped without decoding.
    ProbeOutcome ProbeAndAddImage(std::u16string_view name);
    // ProbeAndAddImage for every name in order, decoding on m_nJobs threads; afterEach runs on
    // the calling thread after each name has been added (or skipped), in the names' order,
    // with the name's index and outcome. When `stop` answers true (asked before each name),
    // the names from there on are left out, as if the list ended there.
    void ProbeAndAddImages(
        const std::vector<std::u16string>& names,
        const std::function<void(std::size_t index, const ProbeOutcome& outcome)>& afterEach,
        const std::function<bool()>& stop = {});

    // Whether a document can store the name: it ends each name with a line feed.
    static bool IsStorableName(std::u16string_view name);

    // Makes the kept features of these samples current: a sample never decoded, or whose file
    // changed since, is decoded again (on m_nJobs threads). Afterwards IsLoaded and
    // GetFeatures answer for each of them.
    void EnsureFeatures(const std::vector<int>& samples);
    bool IsLoaded(int i) const;
    const ImageFeatures& GetFeatures(int i) const;
    // Names sample i as the current image without decoding it (see GetCurrentImage).
    void SetCurrentSample(int i);
    // The current image as after a failed load of a sample: none.
    void DropCurrentImage();

    // Splits every label group by position: positions in [low%, high%) test, the others train.
    int SplitSampleSet(int low, int high, SplitCounts& counts);
    // That split as a value, the set unchanged.
    SampleSplit PositionalFold(int low, int high) const;
    // Makes `split` the set's training and testing sets and empties the error set; returns the
    // number of training samples.
    int ApplySplit(const SampleSplit& split);

    // Throws zv::CArchiveException (kBadFormat) before writing anything when a name cannot be
    // stored.
    void WriteSampleSet(zv::CArchive& archive) const;
    // Replaces the samples by the records of the archive, each with its stored label; throws
    // zv::CArchiveException on a short or malformed file, leaving the set as it was. Records
    // whose name is not a file name (IsFileName) are left out and listed in m_refusedNames.
    void ReadSampleSet(zv::CArchive& archive);
    // A name without a folder: not empty, not "." or "..", no '/' and no NUL.
    static bool IsFileName(std::u16string_view name);

    void ClearFeatures();
    void AppendFeatureRow(FeatureKind kind, const double* hist, int binCount);
    // Rebuilds both feature matrices from the training images that load.
    // progress, when given, is called with (done, total) after each training image.
    void ExtractTrainingFeatures(const std::function<void(int, int)>& progress = {});
    // Rewrites "TrainFeature_C.txt" and "TrainFeature_G.txt" in the work folder; a file
    // that cannot be written is recorded (m_pWriteFailures) and the other still written.
    void WriteTrainFeatureFiles() const;

    // The run this set works for: its settings (threads, loader options) and its work folder,
    // where the set's files go. Null for either: the defaults, and file names as they are.
    void UseRun(const zv::DecodeSettings* settings, const zv::CWorkFolder* workFolder);
    const zv::DecodeSettings& Settings() const;
    // The path of a file of the work folder.
    std::string WorkFile(std::string_view name) const;

    // What the layers above read of the set; the fields below are the set's own to change.
    int Count() const { return m_nImages; }
    int SpamCount() const { return m_nSpam; }
    int NormalCount() const { return m_nNormal; }
    const std::u16string& Folder() const { return m_strFolder; }
    const std::u16string& Pattern() const { return m_strPattern; }
    const std::vector<int>& TrainIndices() const { return m_trainIndices; }
    const std::vector<int>& TestIndices() const { return m_testIndices; }
    const std::vector<int>& ErrorIndices() const { return m_errorIndices; }
    const std::vector<int>& FeatureSamples() const { return m_featureSamples; }
    // The kept features of sample `s`, which must be in range.
    const SampleFeatures& FeaturesOf(int s) const {
        return m_sampleFeatures[static_cast<std::size_t>(s)];
    }

    std::u16string m_strFolder;
    std::u16string m_strPattern;
    int m_nImages = 0;
    int m_nSpam = 0;
    int m_nNormal = 0;
    std::vector<std::u16string> m_fileNames;
    std::vector<int> m_widths;
    std::vector<int> m_heights;
    std::vector<int> m_labels;
    int m_nFeatureKinds = kFeatureKinds;
    std::vector<int> m_trainIndices;
    std::vector<int> m_testIndices;
    std::vector<int> m_errorIndices;
    std::array<std::vector<std::vector<double>>, kFeatureKinds> m_features;
    // Sample index of each feature row, so that a training image that fails to load cannot
    // shift the rows after it against their samples.
    std::vector<int> m_featureSamples;
    std::array<CBoostingTree, kFeatureKinds> m_trees;
    std::unique_ptr<CIntegralHist> m_pColorHist;
    std::unique_ptr<CIntegralHist> m_pEdgeHist;
    int m_nCurrentImage = 0;
    // Parallel to m_fileNames; may be shorter, then the missing entries are not computed yet.
    std::vector<SampleFeatures> m_sampleFeatures;
    // Names of the last document read that were refused as not being file names.
    std::vector<std::u16string> m_refusedNames;
    // Where the feature, test-feature and error-set files record their write failures: the
    // queue of the run that owns this set; none records nothing.
    zv::CWriteFailures* m_pWriteFailures = nullptr;

  private:
    const zv::DecodeSettings* m_pSettings = nullptr;
    const zv::CWorkFolder* m_pWorkFolder = nullptr;
    // Decodes the file as the current image; the current image is empty when it fails.
    zv::LoadResult LoadCurrentImage(const std::u16string& path);
    SampleFeatures& FeatureSlot(int i);
    int FindInsertionPoint(std::u16string_view name, bool& duplicate) const;
    // m_nSpam and m_nNormal from the labels held.
    void CountLabels();

    // Whether m_fileNames is strictly ascending, so that insertion may use binary search.
    bool m_bNamesSorted = true;
    cv::Mat m_pCurrentImage;  // empty when no image is loaded (or one is pending)
    // The file of a current image that is named but not decoded yet; empty when none.
    std::u16string m_strPendingImage;
};

// Appends one record to "TestFeature_%c.txt" of the kind in the set's work folder.
void AppendTestFeatureRecord(int sample, const CSampleSet& set, const float* values,
                             FeatureKind kind);
