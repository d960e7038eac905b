/*
 * Holds the list of sample images and the one image currently decoded. Names, sizes, labels and
 * features lie in parallel vectors under one sample index, so an insertion must touch them all at
 * the same position. AddSample finds that position, derives the label from the name and updates
 * the counts; InsertSample also refreshes the image total. Lookups check the index and give an
 * empty or zero answer outside the range. Settings and work folder are borrowed through UseRun.
 */
#include "SampleSet.h"

#include <algorithm>

#include "features/HistEdge.h"
#include "features/HistNRG2D.h"
#include "features/IntegralHist.h"
#include "platform/ImageLoader.h"
#include "platform/TextCodec.h"
#include "platform/WorkFolder.h"

namespace {

// Leaves other letters as they are and consults no locale, so the order is the same on every
// machine.
char16_t FoldAscii(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Three-way comparison of two names after lower-casing ASCII letters, code unit by code unit.
int CompareFolded(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t x = FoldAscii(a[k]), y = FoldAscii(b[k]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name is the start of the other the shorter comes first: "Ab" against "abc" gives
    // -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

CSampleSet::CSampleSet() {
    m_pColorHist = std::make_unique<CIntegralHist>(std::make_unique<CHistNRG2D>());
    m_pEdgeHist = std::make_unique<CIntegralHist>(std::make_unique<CHistEdge>(50));
    ClearSampleSet();
}

CSampleSet::~CSampleSet() = default;

void CSampleSet::ClearSampleSet() {
    m_fileNames.clear();
    m_widths.clear();
    m_heights.clear();
    m_labels.clear();
    // An empty list counts as sorted, which lets the next insertions use the binary search.
    m_bNamesSorted = true;
    m_nImages = m_nSpam = m_nNormal = m_nCurrentImage = 0;
    m_pCurrentImage.release();
    m_strPendingImage.clear();
    m_sampleFeatures.clear();
    ClearFeatures();
    m_trainIndices.clear();
    m_testIndices.clear();
    m_errorIndices.clear();
}

void CSampleSet::UseRun(const zv::DecodeSettings* settings, const zv::CWorkFolder* workFolder) {
    // The pointers are kept, not what they point to: both objects must outlive their use here or
    // be replaced by another call. Null settings mean the defaults.
    m_pSettings = settings;
    m_pWorkFolder = workFolder;
    // The trees hold their own pointer and would otherwise keep using the previous folder.
    for (CBoostingTree& tree : m_trees) tree.m_pWorkFolder = workFolder;
}

const zv::DecodeSettings& CSampleSet::Settings() const {
    // Static, so that the returned reference stays valid after the call.
    static const zv::DecodeSettings kDefaults;
    return m_pSettings != nullptr ? *m_pSettings : kDefaults;
}

std::string CSampleSet::WorkFile(std::string_view name) const {
    return zv::WorkFile(m_pWorkFolder, name);
}

void CSampleSet::SetFolder(std::u16string folder, std::u16string pattern) {
    m_strFolder = std::move(folder);
    m_strPattern = std::move(pattern);
}

int CSampleSet::LabelFromFileName(std::u16string_view name) {
    int label = 0;
    if (name.size() >= 4 && name.substr(0, 4) == u"zzz_") label = -1;
    // The prefix must match exactly, and the digit is read alone: "3_a.png" gives 3, "zzz_a.png"
    // gives -1 and "7a.png" gives 0.
    if (!name.empty() && name[0] >= u'1' && name[0] <= u'6') label = name[0] - u'0';
    return label;
}

int CSampleSet::FindInsertionPoint(std::u16string_view name, bool& duplicate) const {
    duplicate = false;
    const int n = static_cast<int>(m_fileNames.size());
    if (m_bNamesSorted) {
        // Same answer as the linear walk below, since the names are strictly ascending.
        int lo = 0, hi = n;
        // Finds the first name not below the new one. With a, c, e and "D", the middle c is below,
        // then e is not, so the answer is 2.
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (CompareFolded(m_fileNames[mid], name) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        duplicate = lo < n && CompareFolded(m_fileNames[lo], name) == 0;
        return lo;
    }
    // A document keeps its file order, so after reading one the walk must be linear.
    for (int i = 0; i < n; ++i) {
        const int c = CompareFolded(m_fileNames[i], name);
        if (c == 0) duplicate = true;
        if (c >= 0) return i;
    }
    return n;
}

int CSampleSet::AddSample(std::u16string_view name, int width, int height, bool sorted) {
    int at = static_cast<int>(m_fileNames.size());
    if (sorted) {
        bool duplicate = false;
        at = FindInsertionPoint(name, duplicate);
        // The existing entry is returned untouched; the new width and height are dropped.
        if (duplicate) return at;
    } else if (!m_fileNames.empty() && CompareFolded(m_fileNames.back(), name) >= 0) {
        // An equal name clears the flag as well, because the binary search relies on strictly
        // ascending names.
        m_bNamesSorted = false;
    }
    const int label = LabelFromFileName(name);
    // The feature list may be shorter than the name list; it is filled up first, or the insert
    // position could lie past its end.
    if (m_sampleFeatures.size() < m_fileNames.size()) m_sampleFeatures.resize(m_fileNames.size());
    m_sampleFeatures.insert(m_sampleFeatures.begin() + at, SampleFeatures{});
    m_fileNames.insert(m_fileNames.begin() + at, std::u16string(name));
    m_widths.insert(m_widths.begin() + at, width);
    m_heights.insert(m_heights.begin() + at, height);
    m_labels.insert(m_labels.begin() + at, label);
    if (label < 0)
        ++m_nNormal;
    else
        ++m_nSpam;
    return at;
}

int CSampleSet::InsertSample(std::u16string_view name, int width, int height) {
    const int at = AddSample(name, width, height, true);
    // AddSample leaves the total alone, so whoever calls it directly must set m_nImages
    // afterwards.
    m_nImages = static_cast<int>(m_fileNames.size());
    return at;
}

std::u16string CSampleSet::GetFileName(int i) const {
    return InRange(i) ? m_fileNames[i] : std::u16string();
}

std::u16string CSampleSet::GetFilePath(int i) const {
    // Joined without a separator, so the folder must already end in one.
    return InRange(i) ? m_strFolder + m_fileNames[i] : std::u16string();
}

int CSampleSet::GetLabel(int i) const {
    return InRange(i) ? m_labels[i] : 0;
}

bool CSampleSet::SetLabel(int i, int label) {
    if (!InRange(i)) return false;
    m_labels[i] = label;
    // Recounted in full, since the old label may have been in either count.
    CountLabels();
    return true;
}

void CSampleSet::CountLabels() {
    // Unlabelled samples count with the spam ones, as they do when inserted.
    m_nNormal = static_cast<int>(
        std::count_if(m_labels.begin(), m_labels.end(), [](int label) { return label < 0; }));
    m_nSpam = static_cast<int>(m_labels.size()) - m_nNormal;
}

zv::LoadResult CSampleSet::LoadCurrentImage(const std::u16string& path) {
    m_pCurrentImage.release();  // before decoding, so two images are never held at once
    m_strPendingImage.clear();
    zv::LoadResult result = zv::LoadImageFile(zv::PathToNarrow(path), Settings().loader);
    m_pCurrentImage = result.image;
    return result;
}

const cv::Mat* CSampleSet::LoadImageByIndex(int i) {
    // The result points at the member image, so the next load or clear changes what the caller
    // sees. A failed load returns null with the earlier image already released, and the current
    // index moves on success alone.
    if (!InRange(i) || !LoadCurrentImage(GetFilePath(i)).HasImage()) return nullptr;
    m_nCurrentImage = i;
    return &m_pCurrentImage;
}

bool CSampleSet::IsStorableName(std::u16string_view name) {
    // One CR or LF anywhere makes the name unfit; an empty name passes.
    return name.find_first_of(u"\r\n") == std::u16string_view::npos;
}
