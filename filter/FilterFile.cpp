/*
 * Saves a trained filter as gzip-packed YAML and reads it back, refusing a file whose parts do not
 * fit together. Writing goes from the body and the learner's model to text, then to packed bytes,
 * then to the file. Reading runs the other way: bytes are bounded and unpacked, the text's shape
 * is checked before OpenCV parses it, the body is read, and only then is a learner made and given
 * the model. Helpers on the reading side throw a Refusal, which the two public readers turn into
 * an error text. The keys of each Write function and its Read counterpart must change together.
 */
#include "filter/FilterFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>

#include "classifier/Learner.h"
#include "filter/GzipText.h"
#include "filter/YamlDepth.h"
#include "platform/FileReplace.h"

namespace {

constexpr const char* kOwnRule = "own";      // the learner's own decision
constexpr const char* kShareRule = "share";  // at most a share of normal training images
// Where the share's normal images were: left out for the training images, as files before
// it were written; an older reader then still reads the threshold as it is.
constexpr const char* kOverKey = "over";
constexpr const char* kOverFolder = "folder";

// To cv::FileStorage a lone "{" or "[" opens a map or sequence and its partner closes it; they are
// not stored as text. Each opening needs its closing, or what follows lands one level too deep.
void WriteHistogram(cv::FileStorage& fs, const char* key, const FilterHistogram& histogram) {
    fs << key << "{"
       << "bins" << histogram.bins << "ranges" << histogram.ranges << "magnitude"
       << histogram.magnitude << "}";
}

void WriteFeatures(cv::FileStorage& fs, const FilterFeatures& f) {
    fs << "features"
       << "{"
       << "featureDim" << f.featureDim;
    WriteHistogram(fs, "colour", f.colour);
    WriteHistogram(fs, "gradient", f.gradient);
    // The layout and text maps appear only when those features are in use. ReadFeatures takes a
    // missing map as "not used" and leaves the fields at their defaults.
    if (f.layoutDim > 0) fs << "layout" << "{" << "dim" << f.layoutDim << "}";
    if (f.textDim > 0)
        fs << "text"
           << "{"
           << "dim" << f.textDim << "language" << f.textLanguage << "maxSide" << f.textMaxSide
           << "deadlineMs" << f.textDeadlineMs << "wordVocabulary" << f.wordVocabulary << "}";
    fs << "}";
}

void WritePrints(cv::FileStorage& fs, const char* key, const std::vector<ImagePrint>& prints) {
    fs << key << "[";
    for (const ImagePrint& print : prints) fs << PrintToHex(print);
    fs << "]";
}

// The memory's checks of each print, in the order of the prints; "none" for a print read from
// a memory written without them. Readers that know no checks pass over the node.
void WriteChecks(cv::FileStorage& fs, const ImageMemory& m) {
    fs << "checks"
       << "{";
    // The pairs hold pointers, so the prints are walked in place and not copied.
    for (const auto& [key, prints] : {std::pair{"spam", &m.spam}, {"normal", &m.normal}}) {
        fs << key << "[";
        for (const ImagePrint& print : *prints) fs << (print.bChecked ? CheckToHex(print) : "none");
        fs << "]";
    }
    fs << "}";
}

// The counts repeat the lengths of the lists on purpose: ReadPrints compares the two to notice a
// list that lost entries. Prints and checks come from the same vectors in the same order, which
// lets ReadChecks pair them by position.
void WriteMemory(cv::FileStorage& fs, const ImageMemory& m) {
    fs << "memory"
       << "{"
       << "spamCount" << static_cast<int>(m.spam.size()) << "normalCount"
       << static_cast<int>(m.normal.size());
    WritePrints(fs, "spam", m.spam);
    WritePrints(fs, "normal", m.normal);
    WriteChecks(fs, m);
    // A memory of prints of the whole picture (written before prints of the content) says
    // nothing, as it did then.
    if (m.frame == PrintFrame::kContent) fs << "frame" << "content";
    fs << "sources"
       << "[";
    for (const MemorySource& s : m.sources)
        fs << "{"
           << "kind" << s.kind << "from" << s.from << "spam" << s.spam << "normal" << s.normal
           << "date" << s.date << "}";
    fs << "]"
       << "}";
}

// Writes everything but the model, which WriteFilterFile adds behind it. Optional parts are left
// out altogether when absent, and ReadBody tests for their nodes instead of expecting empty ones.
void WriteBody(cv::FileStorage& fs, const FilterContents& c) {
    fs << "format" << kFilterFormat << "version" << kFilterVersion;
    fs << "learner" << c.learner << "dim" << c.dim;
    WriteFeatures(fs, c.features);
    fs << "threshold"
       << "{"
       << "rule" << (c.threshold ? kShareRule : kOwnRule);
    // ReadBody demands a share beside each value, so a threshold without one is written with 0 and
    // not without the key.
    if (c.threshold) fs << "value" << *c.threshold << "share" << c.thresholdFor.value_or(0.0);
    // This mark and the thresholdFolder map further down are written under the same condition.
    // They must stay together, as ReadBody asks for the map whenever it finds the mark.
    if (c.threshold && c.training.thresholdFolder) fs << kOverKey << kOverFolder;
    fs << "}";
    if (c.words) {
        fs << "words"
           << "{"
           << "words"
           << "[";
        // Words and weights go out as two parallel lists. Both loops walk the same ordered map, so
        // the entries cash 1.2 and free 0.8 become [cash, free] and [1.2, 0.8], and position i
        // belongs together in both.
        for (const auto& entry : *c.words) fs << entry.first;
        fs << "]"
           << "weights"
           << "[";
        for (const auto& entry : *c.words) fs << entry.second;
        fs << "]"
           << "}";
    }
    const FilterTraining& t = c.training;
    fs << "training"
       << "{"
       << "spam" << t.spam << "normal" << t.normal << "date" << t.date << "sampleFolder"
       << t.sampleFolder;
    if (!t.trainedOn.empty()) fs << "trainedOn" << t.trainedOn;
    if (c.threshold && t.thresholdFolder) {
        const FilterThresholdFolder& f = *t.thresholdFolder;
        fs << "thresholdFolder"
           << "{"
           << "folder" << f.folder << "spam" << f.spam << "normal" << f.normal << "blocked"
           << f.blocked << "}";
    }
    fs << "}";
    if (c.memory) WriteMemory(fs, *c.memory);
}

// A reason for refusing the file.
struct Refusal {
    // Worded as a clause about the file, such as "it is empty". Throwing it from any depth spares
    // the helpers an error result; ReadFilterFile and ReadFilterBytes catch it, so it does not
    // reach their callers.
    std::string reason;
};

// OpenCV gives an empty node for a missing key, and that is no integer either, so a missing value
// and one of the wrong type are refused alike.
int Int(const cv::FileNode& node, const char* what) {
    if (!node.isInt()) throw Refusal{std::string("it has no ") + what};
    return static_cast<int>(node);
}

// Zero passes: a memory may hold no prints of one kind.
int Count(const cv::FileNode& node, const char* what) {
    const int value = Int(node, what);
    if (value < 0) throw Refusal{std::string("its ") + what + " is negative"};
    return value;
}

// Integers are taken too, as a whole number may stand in the text without a decimal point. The
// finite check is needed because YAML can spell out NaN and infinity, and every comparison with a
// NaN threshold would be false.
double Real(const cv::FileNode& node, const char* what) {
    if (!node.isReal() && !node.isInt()) throw Refusal{std::string("it has no ") + what};
    const double value = static_cast<double>(node);
    if (!std::isfinite(value)) throw Refusal{std::string("its ") + what + " is not a number"};
    return value;
}

// An empty string passes here; a caller that cannot use one, such as ReadWords, has to refuse it
// itself.
std::string Text(const cv::FileNode& node, const char* what) {
    if (!node.isString()) throw Refusal{std::string("it has no ") + what};
    return node.string();
}

// Each item goes through Int, so a single real number or text among them refuses the whole file.
// An empty list passes.
std::vector<int> Ints(const cv::FileNode& node, const char* what) {
    if (!node.isSeq()) throw Refusal{std::string("it has no ") + what};
    std::vector<int> values;
    for (const cv::FileNode item : node) values.push_back(Int(item, what));
    return values;
}

FilterHistogram ReadHistogram(const cv::FileNode& node, const char* what) {
    if (!node.isMap()) throw Refusal{std::string("it has no ") + what + " settings"};
    // The values fill FilterHistogram by position, so the order here has to follow the order of
    // its fields.
    return {Ints(node["bins"], what), Ints(node["ranges"], what), Int(node["magnitude"], what)};
}

FilterFeatures ReadFeatures(const cv::FileNode& node) {
    if (!node.isMap()) throw Refusal{"it has no feature settings"};
    FilterFeatures f;
    f.featureDim = Int(node["featureDim"], "feature length");
    f.colour = ReadHistogram(node["colour"], "colour");
    f.gradient = ReadHistogram(node["gradient"], "gradient");
    if (!node["layout"].empty()) f.layoutDim = Int(node["layout"]["dim"], "layout length");
    // The map as a whole may be missing, but once it is there all five of its values are required.
    if (const cv::FileNode text = node["text"]; !text.empty()) {
        f.textDim = Int(text["dim"], "text length");
        f.textLanguage = Text(text["language"], "text language");
        f.textMaxSide = Int(text["maxSide"], "text image size");
        f.textDeadlineMs = Int(text["deadlineMs"], "text deadline");
        f.wordVocabulary = Int(text["wordVocabulary"], "word vocabulary");
    }
    return f;
}

std::map<std::string, double> ReadWords(const cv::FileNode& node) {
    const cv::FileNode words = node["words"], weights = node["weights"];
    // The lengths are compared first because the loop pairs the lists by index.
    if (!words.isSeq() || !weights.isSeq() || words.size() != weights.size())
        throw Refusal{"its word scores are damaged"};
    std::map<std::string, double> table;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = Text(words[static_cast<int>(i)], "word");
        const double weight = Real(weights[static_cast<int>(i)], "word score");
        // emplace reports false for a word already in the table. A written map cannot hold one
        // twice, so a repeat means damage, and neither weight is preferred.
        if (word.empty() || !table.emplace(word, weight).second)
            throw Refusal{"its word scores are damaged"};
    }
    return table;
}

FilterThresholdFolder ReadThresholdFolder(const cv::FileNode& node) {
    if (!node.isMap()) throw Refusal{"it has no folder its threshold was chosen on"};
    return {Text(node["folder"], "threshold folder"), Count(node["spam"], "threshold folder count"),
            Count(node["normal"], "threshold folder count"),
            Count(node["blocked"], "threshold folder count")};
}

// A memory's prints: the count written beside them must match, within the bound, and every
// print must read back whole.
std::vector<ImagePrint> ReadPrints(const cv::FileNode& node, const cv::FileNode& count,
                                   const char* what) {
    const int n = Count(count, "memory count");
    // The bound is tested before the count sizes the vector, so a damaged count cannot ask for a
    // huge allocation. The list must then have exactly that many entries.
    if (n > kMaxMemoryPrints) throw Refusal{"its memory holds more prints than any filter"};
    if (!node.isSeq() || static_cast<int>(node.size()) != n)
        throw Refusal{std::string("it is damaged: its memory's ") + what +
                      " prints do not match their count"};
    std::vector<ImagePrint> prints(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!PrintFromHex(Text(node[i], "memory print"), prints[static_cast<std::size_t>(i)]))
            throw Refusal{std::string("it is damaged: a ") + what + " print of its memory is not valid"};
    return prints;
}

// A memory written before the checks has none: its prints are judged as they were then.
void ReadChecks(const cv::FileNode& node, std::vector<ImagePrint>& prints, const char* what) {
    // The two lists are looked up separately, so one may be missing while the other is present.
    if (node.empty()) return;
    if (!node.isSeq() || node.size() != prints.size())
        throw Refusal{std::string("it is damaged: its memory's ") + what +
                      " checks do not match its prints"};
    for (std::size_t i = 0; i < prints.size(); ++i) {
        const std::string text = Text(node[static_cast<int>(i)], "memory check");
        // "none" leaves the print as ReadPrints made it. Any other text must parse as a check,
        // which CheckFromHex puts into the print.
        if (text != "none" && !CheckFromHex(text, prints[i]))
            throw Refusal{std::string("it is damaged: a ") + what + " check of its memory is not valid"};
    }
}

// What the memory's prints are of; a memory written before prints of the content does not say.
PrintFrame ReadFrame(const cv::FileNode& node) {
    if (node.empty()) return PrintFrame::kPicture;
    // A frame that is named but unknown is refused and not taken for the whole picture, since the
    // prints would then be treated as something they are not.
    if (Text(node, "memory frame") != "content") throw Refusal{"it is damaged: its memory's frame is not known"};
    return PrintFrame::kContent;
}

ImageMemory ReadMemory(const cv::FileNode& node) {
    if (!node.isMap()) throw Refusal{"it is damaged: its memory is no map"};
    ImageMemory m;
    // The prints must be read before the checks, because ReadChecks compares its list with their
    // number and fills the checks into them.
    m.spam = ReadPrints(node["spam"], node["spamCount"], "spam");
    m.normal = ReadPrints(node["normal"], node["normalCount"], "normal");
    const cv::FileNode checks = node["checks"];
    if (!checks.empty() && !checks.isMap()) throw Refusal{"it is damaged: its memory's checks are no map"};
    if (!checks.empty()) {
        ReadChecks(checks["spam"], m.spam, "spam");
        ReadChecks(checks["normal"], m.normal, "normal");
    }
    m.frame = ReadFrame(node["frame"]);
    const cv::FileNode sources = node["sources"];
    if (!sources.isSeq()) throw Refusal{"it is damaged: its memory has no sources"};
    // The length is tested before the loop, so an overlong list is refused without being built.
    if (sources.size() > static_cast<std::size_t>(kMaxMemorySources))
        throw Refusal{"its memory has more sources than any filter"};
    for (const cv::FileNode s : sources) {
        if (!s.isMap()) throw Refusal{"it is damaged: a source of its memory is no map"};
        m.sources.push_back({Text(s["kind"], "memory source"), Text(s["from"], "memory source"),
                             Count(s["spam"], "memory source count"),
                             Count(s["normal"], "memory source count"),
                             Text(s["date"], "memory source date")});
    }
    return m;
}

// The format comes before the version, so a foreign file is called foreign and not blamed for a
// version it never had. Versions from 1 to kFilterVersion pass; a higher one gets a message naming
// both numbers, and 0 or less is refused as not valid.
void ReadHeader(const cv::FileStorage& fs) {
    if (!fs["format"].isString() || fs["format"].string() != kFilterFormat)
        throw Refusal{"it is not a Zorvane filter file"};
    const int version = Int(fs["version"], "version");
    if (version > kFilterVersion)
        throw Refusal{"it is a filter of version " + std::to_string(version) +
                      "; this program reads version " + std::to_string(kFilterVersion) +
                      " and older"};
    if (version < 1) throw Refusal{"its version is not valid"};
}

// Fills c step by step and may throw half way, so the caller should pass contents it can throw
// away. Keys not asked for here are passed over without complaint.
void ReadBody(const cv::FileStorage& fs, FilterContents& c) {
    ReadHeader(fs);
    c.learner = Text(fs["learner"], "learner");
    c.dim = Int(fs["dim"], "row length");
    c.features = ReadFeatures(fs["features"]);
    const cv::FileNode threshold = fs["threshold"];
    const std::string rule = Text(threshold["rule"], "threshold rule");
    // With the learner's own rule c.threshold stays empty, and that emptiness is what WriteBody
    // later goes by to write the same rule again.
    if (rule == kShareRule) {
        c.threshold = Real(threshold["value"], "threshold");
        c.thresholdFor = Real(threshold["share"], "threshold share");
    } else if (rule != kOwnRule) {
        throw Refusal{"its threshold rule " + rule + " is unknown"};
    }
    const cv::FileNode over = threshold[kOverKey];
    // The mark counts only beside a share threshold. Under the learner's own rule it is ignored,
    // whatever it says.
    const bool bOverFolder = !over.empty() && c.threshold;
    if (bOverFolder && Text(over, "threshold rule") != kOverFolder)
        throw Refusal{"its threshold rule is over " + over.string() + ", which is unknown"};
    if (!fs["words"].empty()) c.words = ReadWords(fs["words"]);
    const cv::FileNode training = fs["training"];
    if (!training.isMap()) throw Refusal{"it has no training summary"};
    // The two empty values are set below, when the file has them.
    c.training = {Count(training["spam"], "training count"),
                  Count(training["normal"], "training count"),
                  Text(training["date"], "training date"),
                  Text(training["sampleFolder"], "sample folder"),
                  {},
                  {}};
    if (bOverFolder) c.training.thresholdFolder = ReadThresholdFolder(training["thresholdFolder"]);
    if (!training["trainedOn"].empty())
        c.training.trainedOn = Text(training["trainedOn"], "training images");
    if (!fs["memory"].empty()) c.memory = ReadMemory(fs["memory"]);
}

// The file's bytes; only a regular file is read, so a FIFO cannot hold the run.
std::string ReadBytes(const std::string& path) {
    std::error_code ec;
    // With an error code given, a missing path simply yields false here instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) throw Refusal{"it is not a readable file"};
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw Refusal{ec.message()};
    // The size is checked before the buffer is made, so an oversized file costs no memory.
    if (size > kMaxFilterBytes) throw Refusal{"it is larger than any filter"};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The read asks for the full size measured above, so a file that has become shorter in between
    // fails here and is not used in part. An empty file passes and is refused by UnpackText.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        throw Refusal{"it cannot be read"};
    return bytes;
}

// The YAML text of a filter's bytes, unpacked.
std::string UnpackText(std::string_view bytes) {
    if (bytes.empty()) throw Refusal{"it is empty"};
    // The bound is tested again because ReadFilterBytes also takes bytes that did not come through
    // ReadBytes.
    if (bytes.size() > kMaxFilterBytes) throw Refusal{"it is larger than any filter"};
    std::string text, reason;
    // Bytes without the gzip mark are taken as plain text, so an unpacked filter can be read too.
    // For packed ones the bound is handed on to GunzipBytes, as a small packed file can unpack to
    // a far larger text.
    if (!zv::IsGzip(bytes)) {
        text = bytes;
    } else if (!zv::GunzipBytes(bytes, kMaxFilterBytes, text, reason)) {
        throw Refusal{reason};
    }
    // OpenCV takes any text for YAML, JSON or XML by its first characters; a filter is YAML.
    if (text.rfind("%YAML", 0) != 0) throw Refusal{"it is not a Zorvane filter file"};
    // The parser recurses once per level: a few bytes of brackets would exhaust the stack.
    const zv::YamlShape shape = zv::ScanYamlShape(text, kMaxFilterNesting);
    if (shape.depth > kMaxFilterNesting)
        throw Refusal{"it is damaged: it nests deeper than any filter"};
    if (shape.bBareLine) throw Refusal{"it is damaged: a line of it is no key nor item"};
    return text;
}

// NaN or infinity anywhere in a model would decide every image alike, or not at all.
void CheckNumbers(const cv::FileNode& node) {
    if (node.isReal() && !std::isfinite(node.real()))
        throw Refusal{"it is damaged: its model holds a value that is not a finite number"};
    // Maps and lists are searched to the bottom. The recursion stays shallow because UnpackText
    // has already refused text nested deeper than kMaxFilterNesting.
    if (node.isSeq() || node.isMap())
        for (const cv::FileNode child : node) CheckNumbers(child);
}

// A model holds no more support vectors than its learner had training images.
void CheckModelSize(const cv::FileNode& model, const FilterTraining& training) {
    // A model without an "svm" map, or without an integer total in it, has nothing to compare and
    // passes. With 30 spam and 70 normal images a total of 100 passes and 101 is refused. The sum
    // is formed in long long, since two large counts could overflow an int.
    const cv::FileNode total = model["svm"].isMap() ? model["svm"]["sv_total"] : cv::FileNode();
    if (total.isInt() && static_cast<long long>(static_cast<int>(total)) >
                             static_cast<long long>(training.spam) + training.normal)
        throw Refusal{
            "it is damaged: its model holds more support vectors than it had "
            "training images"};
}

}  // namespace

// The whole file is built and packed in memory first, so a failure in the learner or the packing
// returns before anything at the path is touched.
bool WriteFilterFile(const std::string& path, const FilterContents& contents,
                     const CLearner& learner, std::string& error) {
    std::string text;
    try {
        // With the MEMORY flag the name serves only to choose YAML by its ending; no file of that
        // name is written.
        cv::FileStorage fs(".yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
        WriteBody(fs, contents);
        fs << "model"
           << "{";
        // The learner writes its own keys into the open "model" map and must close whatever it
        // opens, because the next brace is meant for the map itself.
        if (!learner.Write(fs, error)) return false;
        fs << "}";
        // This ends the storage and hands over its text, so it has to follow the last closing
        // brace.
        text = fs.releaseAndGetString();
    } catch (const cv::Exception& e) {
        // This member holds OpenCV's bare message, without the function and source line that
        // what() adds.
        error = e.err;
        return false;
    }
    std::string packed;
    if (!zv::GzipBytes(text, packed, error)) return false;
    return zv::ReplaceFileContents(path, packed, error);
}

std::unique_ptr<CLearner> ReadFilterFile(const std::string& path, FilterContents& contents,
                                         const FilterLearnerMaker& make, std::string& error) {
    std::string bytes;
    try {
        // Reading the bytes has its own handler so that everything from the unpacking on is shared
        // with callers that already hold the bytes.
        bytes = ReadBytes(path);
    } catch (const Refusal& refusal) {
        error = refusal.reason;
        return nullptr;
    }
    return ReadFilterBytes(bytes, contents, make, error);
}

std::unique_ptr<CLearner> ReadFilterBytes(std::string_view bytes, FilterContents& contents,
                                          const FilterLearnerMaker& make, std::string& error) {
    try {
        const std::string text = UnpackText(bytes);
        const cv::FileStorage fs(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
        // The body goes into a local object and moves to the caller's at the very end, so contents
        // stays unchanged whenever null is returned.
        FilterContents read;
        ReadBody(fs, read);
        const cv::FileNode model = fs["model"];
        if (!model.isMap()) throw Refusal{"it holds no model"};
        // Both checks run before a learner exists, so no learner is handed a model with such
        // values. The second needs the training counts and so has to follow ReadBody.
        CheckNumbers(model);
        CheckModelSize(model, read.training);
        // The maker is given the contents just read, so it can choose the learner by them. When it
        // returns null, the error it set goes to the caller as it is.
        std::unique_ptr<CLearner> learner = make(read, error);
        if (!learner) return nullptr;
        if (!learner->Read(fs["model"], read.dim, error)) {
            // The learner's own reason is kept and put behind the lead, so the message tells that
            // the model failed and why.
            error = "its model is not usable: " + error;
            return nullptr;
        }
        contents = std::move(read);
        return learner;
    } catch (const Refusal& refusal) {
        // Refusal does not derive from std::exception, so it needs this handler of its own. Both
        // handlers run on to the null return at the end.
        error = refusal.reason;
    } catch (const std::exception&) {
        // The parser met text it cannot follow: a file cut short or not YAML at all (OpenCV
        // reports some of it by standard exceptions, a key too long for instance).
        error = "it is damaged: its text cannot be parsed";
    }
    return nullptr;
}
