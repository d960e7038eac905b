/*
 * Turns command line words into a SampleArguments value and holds the usage text.
 * ParseSampleArguments reads the words once from left to right into a result that starts with the
 * defaults, so a repeated option keeps its last value. The first bad word ends the parse with
 * nullopt and a message in error. Checks that need the whole line, such as a missing OUTDIR, come
 * after the loop, and a help or version request skips them.
 */
#include "SampleArguments.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Succeeds only when the whole text is one number: from_chars skips no spaces and reports empty or
// overflowing text through ec. For "12x" it stores 12 and stops at the x, so the end test returns
// false with value already changed; callers must discard it then.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

const char* SampleUsageText() {
    return "usage: zorvane-samples OUTDIR [--count N] [--seed S] [--style a|b]\n"
           "                       [--photos DIR | --no-photos]\n"
           "  Writes N labelled JPEG sample images (default 600), sources.csv and a .zvn\n"
           "  document named after OUTDIR into OUTDIR: names 1..6 + offer for spam, zzz_ for\n"
           "  normal images, new_ for a few unlabelled ones. The same seed (default 1) and\n"
           "  style give the same images.\n"
           "  --style a|b    spam templates, fonts, colours, obfuscations and photographs of\n"
           "                 one of two styles that share none of them (default a)\n"
           "  --photos DIR   cut the normal photographs from the JPEG/PNG/WebP photos in DIR\n"
           "                 (default: the installed wallpaper packages of the style)\n"
           "  --no-photos    paint landscapes instead of using photographs\n"
           "  --version      print the version\n"
           "  --help         print this text\n";
}

std::optional<SampleArguments> ParseSampleArguments(int argc, const char* const* argv,
                                                    std::string& error) {
    SampleArguments parsed;
    // Starts at 0, so the caller passes the words without the program name, which would otherwise
    // be taken as OUTDIR.
    for (int i = 0; i < argc; ++i) {
        const std::string_view word = argv[i];
        const bool hasValue = i + 1 < argc;
        if (word == "--help" || word == "-h") {
            parsed.help = true;
        } else if (word == "--version") {
            parsed.version = true;
        } else if (word == "--no-photos") {
            parsed.options.usePhotos = false;
        } else if (word == "--count" || word == "--seed" || word == "--photos" ||
                   word == "--style") {
            if (!hasValue) {
                error = std::string(word) + " needs a value";
                return std::nullopt;
            }
            // The next word is the value even if it starts with a dash, so "--seed -1" fails as a
            // bad number and not as an unknown option. Advancing i keeps the loop from reading the
            // value again as a word of its own.
            const std::string_view value = argv[++i];
            if (word == "--photos") {
                parsed.options.photos = std::string(value);
            } else if (word == "--style") {
                const auto style = ParseStyle(value);
                if (!style) {
                    error = "--style must be a or b";
                    return std::nullopt;
                }
                parsed.options.style = *style;
            } else if (word == "--count" &&
                       (!ParseNumber(value, parsed.options.count) || parsed.options.count < 1 ||
                        parsed.options.count > 99999)) {
                error = "--count must be a whole number from 1 to 99999";
                return std::nullopt;
            } else if (word == "--seed" && !ParseNumber(value, parsed.options.seed)) {
                error = "--seed must be a whole number from 0 to 18446744073709551615";
                return std::nullopt;
            }
        } else if (word.size() > 1 && word[0] == '-') {
            // A lone "-" is too short to count as an option and goes on to the OUTDIR branch.
            error = "unknown option " + std::string(word);
            return std::nullopt;
        } else if (parsed.options.folder.empty()) {
            parsed.options.folder = std::string(word);
        } else {
            error = "more than one OUTDIR given";
            return std::nullopt;
        }
    }
    // Returns before the checks below, so "--help" works without an OUTDIR.
    if (parsed.help || parsed.version) return parsed;
    if (parsed.options.folder.empty()) {
        error = "no OUTDIR given";
        return std::nullopt;
    }
    // Tested after the loop because the two options may come in either order.
    if (!parsed.options.usePhotos && !parsed.options.photos.empty()) {
        error = "--photos and --no-photos exclude each other";
        return std::nullopt;
    }
    return parsed;
}
