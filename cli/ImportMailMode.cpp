/*
 * Runs the import of images out of mailboxes as a mode of the command line. The words are first
 * turned into checked options, then a CMailImport does the work and its lines are printed to
 * standard output as they arrive. Errors go to standard error, and the exit code tells them apart:
 * 2 for bad arguments, 1 for a failed or partly unreadable import, 0 otherwise.
 */
#include "ImportMailMode.h"

#include <cstdio>
#include <filesystem>

#include "commands/MailImport.h"
#include "platform/WorkFolder.h"

namespace {

constexpr const char* kMode = "import-mail";

int Usage(const std::string& error) {
    std::fprintf(stderr, "zorvane-cli: %s\n%s", error.c_str(), ImportMailUsage());
    return 2;
}

std::string Resolve(const std::string& path) {
    const std::filesystem::path given(path);
    // Relative paths count from zv::StartFolder(), not from the current folder: with /home/u as
    // the start, ../mail becomes /home/mail.
    return given.is_absolute() ? path : (zv::StartFolder() / given).lexically_normal().string();
}

// Parses the words after the mode's name; false with the reason.
bool Parse(const std::vector<std::string>& args, MailImportOptions& options, std::string& error) {
    std::string label;
    std::vector<std::string> paths;
    bool category = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--label" || word == "--category") {
            // The comma expression sets the reason and still returns false.
            if (i + 1 >= args.size()) return error = word + " needs a value", false;
            const std::string& value = args[++i];
            if (word == "--label") {
                label = value;
            } else if (value.size() == 1 && value[0] >= '1' && value[0] <= '6') {
                // The range check above leaves one digit, so '3' - '0' gives 3; 0, 7 and 12 are
                // refused.
                options.category = value[0] - '0';
                category = true;
            } else {
                return error = "--category needs a digit from 1 to 6", false;
            }
        } else if (word.rfind("-", 0) == 0 && word.size() > 1) {
            return error = "unknown option " + word, false;
        } else {
            paths.push_back(Resolve(word));
        }
    }
    // Checked after the loop, so options may come in any order; a missing label is still empty and
    // fails here too.
    if (label != "spam" && label != "normal")
        return error = "--label needs spam or normal", false;
    options.bSpam = label == "spam";
    if (category && !options.bSpam) return error = "--category is for spam images only", false;
    if (paths.size() < 2) return error = "import-mail needs a FOLDER and at least one MAILBOX", false;
    options.folder = paths.front();
    options.mailboxes.assign(paths.begin() + 1, paths.end());
    return true;
}

}  // namespace

const char* ImportMailUsage() {
    return "usage: zorvane-cli import-mail --label spam|normal [--category N] FOLDER MAILBOX...\n"
           "  writes every image of the messages of each MAILBOX (an mbox file, a Maildir\n"
           "  folder or a message file) into FOLDER, named for the label (spam: category N,\n"
           "  1 to 6, default 1), lists them in FOLDER/<folder name>.zvn and records their\n"
           "  messages in FOLDER/mail-sources.csv\n";
}

bool IsImportMailMode(const std::vector<std::string>& args) {
    return !args.empty() && args.front() == kMode;
}

int RunImportMail(const std::vector<std::string>& args) {
    MailImportOptions options;
    std::string error;
    if (!Parse(args, options, error)) return Usage(error);
    CMailImport import(options, [](const std::string& line) { std::printf("%s\n", line.c_str()); });
    const bool done = import.Run(error);
    // Lines are buffered, so a failed write may show up only at this flush; it is checked before
    // the import's own result.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "zorvane-cli: cannot write to standard output\n");
        return 1;
    }
    if (!done) {
        std::fprintf(stderr, "zorvane-cli: %s\n", error.c_str());
        return 1;
    }
    const MailImportSummary& summary = import.Summary();
    return summary.unreadableMailboxes > 0 || summary.unreadableMessages > 0 ? 1 : 0;
}
