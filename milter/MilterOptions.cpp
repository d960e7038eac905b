/*
 * Turns the command line into MilterOptions and stops at the first wrong argument with an error
 * text. ParseMilterOptions splits arguments into name and value, and TakeOption checks and stores
 * each pair, so an option given twice keeps its later value. The job count and the socket address
 * are completed only after the loop, when the final choices are known.
 */
#include "MilterOptions.h"

#include <charconv>
#include <thread>

#include "platform/LoaderOptions.h"

namespace {

// The whole text must be the number: "8x" fails because parsing stops at the x, and from_chars
// takes no leading space or plus sign. For a range of 1 to 256, "300" fails too. On failure
// `value` keeps what it had.
template <typename T>
bool ParseNumber(const std::string& text, T low, T high, T& value) {
    T parsed{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Checks only that a known prefix is followed by something: "unix:" has five characters, so at
// least six are needed. The path, port or address itself is not examined.
bool ParseSocket(const std::string& text) {
    return (text.rfind("unix:", 0) == 0 && text.size() > 5) ||
           (text.rfind("local:", 0) == 0 && text.size() > 6) ||
           (text.rfind("inet:", 0) == 0 && text.size() > 5) ||
           (text.rfind("inet6:", 0) == 0 && text.size() > 6);
}

// One option with its value; false with `error` when the value is wrong.
bool TakeOption(MilterOptions& options, const std::string& name, const std::string& value,
                std::string& error) {
    if (name == "--filter") {
        options.filter = value;
    } else if (name == "--socket") {
        if (!ParseSocket(value)) error = "--socket needs unix:PATH or inet:PORT@ADDRESS";
        // Stored even when wrong, which has no effect: the error makes ParseMilterOptions return
        // no options at all.
        options.socket = value;
    } else if (name == "--jobs") {
        if (!ParseNumber(value, 1, 256, options.nJobs)) error = "--jobs needs a number from 1 to 256";
    } else if (name == "--action") {
        if (value == "header") options.action = SpamAction::kHeader;
        else if (value == "reject") options.action = SpamAction::kReject;
        else if (value == "quarantine") options.action = SpamAction::kQuarantine;
        else error = "--action needs header, reject or quarantine";
    } else if (name == "--on-error") {
        if (value == "accept" || value == "tempfail") options.bTempfailOnError = value == "tempfail";
        else error = "--on-error needs accept or tempfail";
    } else if (name == "--max-message-size") {
        // The bounds are spelled with their type because low, high and the target must all deduce
        // the same T; a plain 1 would be an int and not compile. The upper bound, 128 << 20, is
        // the 134217728 of the message.
        if (!ParseNumber(value, std::size_t{1}, std::size_t{128} << 20, options.nMaxMessageBytes))
            error = "--max-message-size needs a number of bytes from 1 to 134217728";
    } else if (name == "--max-pixels") {
        if (!ParseNumber(value, std::int64_t{1}, zv::kMaxPixelLimit, options.nMaxPixels))
            error = "--max-pixels needs a number from 1 to " + std::to_string(zv::kMaxPixelLimit);
    } else if (name == "--deadline") {
        // Parsed as a plain int, then converted, since ParseNumber works on numbers and not on
        // durations.
        int seconds = 0;
        if (!ParseNumber(value, 1, 3600, seconds)) error = "--deadline needs seconds from 1 to 3600";
        options.deadline = std::chrono::seconds(seconds);
    } else if (name == "--pid-file") {
        options.pidFile = value;
    } else {
        error = "unknown option " + name;
    }
    // `error` must come in empty, or a correct option would be reported as wrong.
    return error.empty();
}

}  // namespace

std::optional<MilterOptions> ParseMilterOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    MilterOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // Options without a value are handled before the split, or they would swallow the next
        // argument. They are seen only where a name is expected: in "--filter --help" the second
        // word is the file name.
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        std::string value;
        // Splits at the first equals sign, so "--filter=a=b" gives the value "a=b". An argument
        // without leading dashes is never split.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, and the raised index keeps the
            // loop from reading it again as a name.
            value = args[++i];
        } else {
            error = name.rfind("--", 0) == 0 ? name + " needs a value" : "unexpected " + name;
            return std::nullopt;
        }
        if (!TakeOption(options, name, value, error)) return std::nullopt;
    }
    // Asking for help or the version needs no filter, but a wrong option beside them still fails
    // above.
    if (!options.help && !options.version && options.filter.empty()) {
        error = "--filter FILE is required";
        return std::nullopt;
    }
    // Zero can only mean that --jobs was not given, as TakeOption refuses it. hardware_concurrency
    // may return 0 when the count is unknown, hence the floor of 1.
    if (options.nJobs == 0)
        options.nJobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    options.socket = LoopbackByDefault(options.socket);
    return options;
}

// Adds the loopback address to a TCP socket given by port alone: "inet:8891" gets the IPv4 one and
// "inet6:8891" the IPv6 one. A socket with an "@" or a path comes back unchanged.
std::string LoopbackByDefault(const std::string& socket) {
    if (socket.rfind("inet:", 0) == 0 && socket.find('@') == std::string::npos)
        return socket + "@127.0.0.1";
    if (socket.rfind("inet6:", 0) == 0 && socket.find('@') == std::string::npos)
        return socket + "@::1";
    return socket;
}

// The size limit in this text repeats the one in TakeOption, so the two must change together.
std::string MilterUsage() {
    return "usage: zorvane-milter --filter FILE [--socket unix:PATH|inet:PORT@ADDRESS] [--jobs N]\n"
           "                      [--action header|reject|quarantine] [--on-error accept|tempfail]\n"
           "                      [--max-message-size BYTES] [--max-pixels N] [--deadline SECONDS]\n"
           "                      [--pid-file FILE]\n"
           "  --filter FILE     the filter file (.zvf) to judge with; SIGUSR1 or a new time stamp\n"
           "                    reads it again\n"
           "  --socket SPEC     where the mail server connects (default unix:/run/zorvane/milter.sock;\n"
           "                    inet:PORT alone listens on 127.0.0.1)\n"
           "  --jobs N          messages scored at once (default: one per core)\n"
           "  --action A        for spam: header (default: headers only), reject (550) or\n"
           "                    quarantine (headers and the server's hold queue)\n"
           "  --on-error E      a message that cannot be judged: accept (default, with the error\n"
           "                    verdict) or tempfail (451)\n"
           "  --max-message-size BYTES  larger messages pass unread with the error verdict\n"
           "                    (default and most 134217728)\n"
           "  --max-pixels N    refuse images of more than N pixels (default 100000000)\n"
           "  --deadline S      no image started after S seconds of a message (default 10)\n"
           "  --pid-file FILE   write the process id there while running\n"
           "  --version         print the version\n";
}
