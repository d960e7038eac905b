// The mail targets, measured on generated mail:
//   bench_mail [--messages N] [--runs N] [--write-mbox FILE]
// 1. An mbox of N messages (default 10000), each with a text part and one JPEG of the sample
//    generator made unique by a comment segment, is imported; the same images decoded once
//    from memory are the unit of the ratio.
// 2. classify-mail on a message with one 800 x 600 JPEG, through the command layer with a
//    learner trained in the same process (median of --runs), and the program's own start
//    (zorvane-cli --version) beside it.
// --write-mbox only writes the mbox, for timing `zorvane-cli import-mail` by hand.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "commands/MailImport.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "platform/ImageLoader.h"
#include "report/Base64.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The same picture, other bytes: a JPEG comment segment right after the start marker.
Bytes WithComment(const Bytes& jpeg, int index) {
    // The index makes the comment, and so the bytes of the image, different for each message.
    const std::string text = "message " + std::to_string(index);
    // The start marker is the first two bytes, so the input must hold at least these; the rest
    // follows the inserted segment unchanged.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    // A JPEG segment length counts its own two bytes but not the marker. "message 7" has 9
    // characters, so the length is 11, written high byte first as 00 0B.
    const std::size_t length = text.size() + 2;
    out.insert(out.end(), {0xFF, 0xFE, static_cast<unsigned char>(length >> 8),
                           static_cast<unsigned char>(length & 0xFF)});
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Breaks the base64 text into lines of at most 76 characters, the limit MIME sets, each ended by a
// newline: 100 characters become lines of 76 and 24. Empty text gives no line at all.
std::string Wrapped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 76 + 1);
    for (std::size_t at = 0; at < text.size(); at += 76) out.append(text, at, 76).push_back('\n');
    return out;
}

// Builds a complete message with two parts. The last base64 line brings its own newline, which the
// closing boundary needs in order to start a line.
std::string MessageWith(const Bytes& jpeg, int index) {
    const std::string id = std::to_string(index);
    return "From: sender" + id + "@example.invalid\nTo: you@example.invalid\nSubject: offer " + id +
           "\nMessage-ID: <" + id + "@bench.invalid>\nMIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
           "See the picture.\n--b\nContent-Type: image/jpeg\nContent-Transfer-Encoding: base64\n"
           "Content-Disposition: attachment; filename=\"offer.jpg\"\n\n" +
           Wrapped(zv::EncodeBase64(jpeg)) + "--b--\n";
}

// Writes the mbox; the images of its messages, in order, go to `images`.
void WriteMbox(const fs::path& path, int messages, const std::vector<std::string>& sources,
               std::vector<Bytes>& images) {
    std::ofstream out(path, std::ios::binary);
    std::vector<Bytes> jpegs;
    // Each source is read once up front, however many messages reuse it.
    for (const std::string& source : sources) jpegs.push_back(ReadBytes(source));
    for (int i = 0; i < messages; ++i) {
        // The pictures repeat in turn: with 300 sources, message 300 takes picture 0 again, but
        // with its own comment. The list of sources must not be empty, or the remainder has no
        // divisor.
        images.push_back(WithComment(jpegs[static_cast<std::size_t>(i) % jpegs.size()], i));
        // An mbox message starts at a line beginning with "From " and a space, unlike the "From:"
        // header; the empty line written after each message sets it apart from the next.
        out << "From sender@example.invalid Thu Jan  1 00:00:00 2026\n"
            << MessageWith(images.back(), i) << "\n";
    }
}

// Takes the middle of the sorted values, index 10 of 21, and the upper of the two middle ones for
// an even count. The list must not be empty; main ensures this by asking for at least one run.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BenchImport(int messages, const std::vector<std::string>& sources) {
    const fs::path dir = fs::temp_directory_path() / "zorvane-bench-mail-import";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<Bytes> images;
    WriteMbox(dir / "spam.mbox", messages, sources, images);
    // Decodes from memory, so this unit of the ratio holds no reading of files and no parsing of
    // mail.
    const double decode = zv::bench::Seconds([&] {
        for (const Bytes& image : images) zv::DecodeImageBytes(image, {});
    });
    MailImportOptions options;
    options.folder = (dir / "samples").string();
    options.mailboxes = {(dir / "spam.mbox").string()};
    std::string last;
    CMailImport import(options, [&](const std::string& line) { last = line; });
    std::string error;
    bool done = false;
    // The result is kept outside the timed call so that a failed import is marked as such, with
    // its error, at the end of the printed line.
    const double seconds = zv::bench::Seconds([&] { done = import.Run(error); });
    std::printf("import-mail of %d messages (%.0f MB mbox): %.2f s; decoding their images once: "
                "%.2f s; ratio %.2f (target <= 1.5)%s\n",
                messages, static_cast<double>(fs::file_size(dir / "spam.mbox")) / (1 << 20),
                seconds, decode, seconds / decode, done ? "" : (" FAILED: " + error).c_str());
    std::printf("  %d written, %d duplicates\n", import.Summary().written,
                import.Summary().duplicates);
    fs::remove_all(dir);
}

void BenchClassify(const std::string& folder, const std::vector<std::string>& sources, int runs) {
    const fs::path dir = fs::temp_directory_path() / "zorvane-bench-mail-classify";
    fs::remove_all(dir);
    fs::create_directories(dir);
    cv::Mat picture;
    // Scales to exactly 800 x 600 whatever the proportions of the source, so the size of the
    // measured picture is fixed.
    cv::resize(cv::imread(sources.front()), picture, cv::Size(800, 600));
    Bytes jpeg;
    cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 85});
    const fs::path message = dir / "one.eml";
    // The temporary stream closes at the end of this statement, so the message is completely on
    // disk before it is classified.
    std::ofstream(message, std::ios::binary) << MessageWith(jpeg, 1);
    // Each learner gets its own document, log and workbench, so the second does not start with the
    // first one's training in memory; only the folder on disk is shared.
    for (const char* learner : {"trees", "svm+layout"}) {
        CZorvDoc doc;
        COutputLog log;
        CWorkbench workbench(doc, log);
        std::string error;
        workbench.SetWorkFolder(dir.string(), error);
        workbench.ChooseSampleFolder(folder, "*.jpg");
        workbench.SetLearner(learner, error);
        // The steps build on one another: load the samples, choose the training set, extract its
        // features, train. All of it happens before the clock starts, so the median covers
        // classification only.
        workbench.LoadSampleSet();
        workbench.CreateTrainingSet();
        workbench.ExtractTrainFeature();
        workbench.TrainClassifier();
        // The output is discarded so that writing to a terminal does not enter the times. The sink
        // has to stay open until the last ClassifyMail has returned.
        std::FILE* sink = std::fopen("/dev/null", "wb");
        workbench.SetMailOutput(sink);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back(zv::bench::Seconds([&] { workbench.ClassifyMail(message.string(), error); }));
        std::fclose(sink);
        // The last log line is printed beside the median, which shows what the final run reported.
        std::printf("classify-mail in process, one 800 x 600 JPEG, %s: median %.1f ms (%s)\n",
                    learner, Median(times) * 1000, log.GetLines().back().c_str());
    }
    std::vector<double> starts;
    // The quotes keep a path with spaces together as one word for the shell.
    const std::string start = "'" + (fs::path(ZORVANE_CLI)).string() + "' --version >/dev/null";
    for (int r = 0; r < runs; ++r)
        starts.push_back(zv::bench::Seconds([&] { (void)std::system(start.c_str()); }));
    std::printf("zorvane-cli start and exit (through a shell): median %.1f ms\n",
                Median(starts) * 1000);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    int messages = 10000, runs = 21;
    std::string mbox;
    // Options are read in pairs of name and value. A last option without a value is ignored, and
    // so is a pair with an unknown name.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--messages") messages = std::atoi(argv[i + 1]);
        if (option == "--runs") runs = std::atoi(argv[i + 1]);
        if (option == "--write-mbox") mbox = argv[i + 1];
    }
    const std::string folder = zv::bench::SampleFolder("zorvane-bench-mail-samples", 300);
    if (folder.empty()) return 1;
    const std::vector<std::string> sources = zv::bench::FolderImages(folder);
    // Writing the mbox replaces the measurements: the program ends here without running either
    // benchmark.
    if (!mbox.empty()) {
        std::vector<Bytes> images;
        WriteMbox(mbox, messages, sources, images);
        return 0;
    }
    BenchImport(messages, sources);
    // At least one run, even for --runs 0, because Median needs a value.
    BenchClassify(folder, sources, std::max(runs, 1));
    return 0;
}
