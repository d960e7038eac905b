#include "CliRunner.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "CommandLine.h"
#include "ConsoleLog.h"
#include "ImportMailMode.h"
#include "classifier/LearnerName.h"
#include "commands/CommandTable.h"
#include "commands/LearnerInputs.h"
#include "commands/Workbench.h"
#include "mail/MessagePass.h"
#include "outputlog/OutputLog.h"
#include "platform/LockWait.h"
#include "platform/StandardDescriptors.h"
#include "platform/TextCodec.h"
#include "platform/WorkFolder.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

// Lines kept in memory; the log file and standard output get every line anyway.
constexpr int kConsoleCapacity = 1000;

// A deliverer may start many runs on one work folder at once; each waits its turn this long.
constexpr std::chrono::seconds kMailLockWait{120};

const CliStep* MailStep(const CliOptions& options) {
    for (const CliStep& step : options.steps)
        if (step.command->argument == ArgumentKind::kMessageFile) return &step;
    return nullptr;
}

constexpr const char* kFilterDecides =
    "--filter decides with its own learner and threshold: "
    "--learner and --max-fp cannot be given with it";

// With a filter, --max-fp sets its threshold on a folder of one's own images: test-folder
// chooses it, and an export-filter after it writes the filter with it.
bool SetsOperatingPoint(const std::vector<CliStep>& steps) {
    const auto tested = std::find_if(steps.begin(), steps.end(), [](const CliStep& step) {
        return step.command->command == Command::kTestFolder;
    });
    return std::any_of(tested, steps.end(), [](const CliStep& step) {
        return step.command->command == Command::kExportFilter;
    });
}

// Standard output carries the message in a run that classifies mail: the log goes aside.
std::FILE* ConsoleOf(const CliOptions& options) {
    return MailStep(options) != nullptr ? stderr : stdout;
}

// The reason of the last failure, for a message that must pass on in spite of it.
std::string& LastFailure() {
    static std::string reason;
    return reason;
}

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "zorvane-cli: %s\n", message.c_str());
    LastFailure() = message;
    return status;
}

class CliSession {
  public:
    explicit CliSession(const CliOptions& options)
        : m_options(options), m_console(ConsoleOf(options)), m_workbench(m_doc, m_log) {
        m_log.SetCapacity(kConsoleCapacity);
        m_workbench.SetJobCount(options.jobs);
        if (options.maxPixels > 0) m_workbench.SetLoaderOptions({options.maxPixels});
        if (options.patternGiven) m_workbench.SetFolderPattern(options.pattern);
        m_log.AddObserver(
            [this](const std::string& text, bool bNewLine) { m_console.OnLine(text, bNewLine); });
    }

    int Run() {
        if (const CliStep* mail = MailStep(m_options)) {
            if (int status = CheckMailStreams(*mail); status != 0) return status;
            zv::SetWorkFolderLockWait(kMailLockWait);
        }
        if (int status = Prepare(); status != 0) return PassMailOn(status);
        for (const CliStep& step : m_options.steps) {
            if (int status = CheckFilterStep(step); status != 0) return PassMailOn(status);
            int status = RunStep(step);
            if (status == 0) status = CheckFailures();
            if (status != 0) return AfterMessage(status);
        }
        m_console.Finish();
        // The last lines may have met a full standard output.
        return AfterMessage(CheckFailures());
    }

  private:
    // A message must not go where it would be lost, nor be read from where there is none: a
    // deliverer that sees the run fail keeps the message as it was.
    static int CheckMailStreams(const CliStep& mail) {
        if (zv::WasClosedAtStart(STDOUT_FILENO))
            return Fail(1, "standard output is closed: the message would be lost");
        if (mail.argument == "-" && zv::WasClosedAtStart(STDIN_FILENO))
            return Fail(1, "standard input is closed: there is no message to read");
        return 0;
    }

    // Once the message has passed, the deliverer has it with its verdict: what fails after (the
    // log, the work folder) is on standard error and no longer the run's status, which would
    // make the deliverer drop the filtered message.
    int AfterMessage(int status) const { return m_bMessagePassed ? 0 : status; }

    // What comes before the steps: options, the source, the filter.
    int Prepare() {
        const bool bFilter = !m_options.filter.empty();
        if (bFilter && !m_options.learner.empty()) return Fail(2, kFilterDecides);
        if (bFilter && m_options.maxFalseBlock && !SetsOperatingPoint(m_options.steps))
            return Fail(2, std::string(kFilterDecides) +
                               " but to set its threshold on a folder: test-folder=DIR, then "
                               "export-filter=FILE");
        if (int status = ChooseLearner(m_options.learner); status != 0) return status;
        // A filter's threshold is set on the folder tested, not on training images.
        m_workbench.SetMaxFalseBlock(bFilter ? std::nullopt : m_options.maxFalseBlock);
        if (bFilter) m_workbench.SetFolderMaxFalseBlock(m_options.maxFalseBlock);
        m_workbench.SetFoldKind(m_options.folds);
        m_workbench.SetMemory(m_options.memory);
        // Learner names are checked before anything runs.
        for (const CliStep& step : m_options.steps) {
            const std::vector<std::string> names = Argument(step).learners;
            for (auto name = names.begin(); name != names.end(); ++name) {
                std::string error;
                const auto spec = ParseLearner(*name, error);
                if (!spec) return Fail(2, error);
                if (std::find(names.begin(), name, *name) != name)
                    return Fail(2, "learner " + *name + " named twice in compare");
                if (spec->ReadsText() && !m_workbench.CheckTextKind(error)) return Fail(1, error);
            }
        }
        if (int status = OpenSource(); status != 0) return status;
        if (int status = UseFilter(); status != 0) return status;
        return CheckFailures();
    }

    // A message in a mail path is never held back: whatever kept the run from judging it, it
    // passes on with an error verdict, and the run ends well unless it could not be passed.
    int PassMailOn(int status) {
        const CliStep* step = MailStep(m_options);
        if (step == nullptr) return status;
        const std::string reason = LastFailure();
        std::string verdict, error;
        const bool bPassed = zv::PassMessage(
            Argument(*step).value, stdout,
            [&reason](const std::string&, std::string& why) {
                why = reason;
                return std::string();
            },
            verdict, error);
        return bPassed ? 0 : Fail(1, error);
    }

    int ChooseLearner(const std::string& name) {
        if (name.empty()) return 0;
        std::string error;
        if (!ParseLearner(name, error)) return Fail(2, error);
        // A well-formed name can still need what is not installed (the text kind's data).
        if (!m_workbench.SetLearner(name, error)) return Fail(1, error);
        return 0;
    }

    // Names the samples a step had to leave out; a failed command ends the run, with its
    // reason in the log already.
    int CheckFailures() {
        if (!m_console.GetWriteError().empty()) {
            // The log file gets the reason; standard output cannot.
            m_log.AddLogLine("Cannot write the log to standard output: " +
                             m_console.GetWriteError());
            return Fail(1, "cannot write to standard output: " + m_console.GetWriteError());
        }
        const auto missing = m_workbench.TakeMissingSamples();
        if (!missing.empty()) m_console.Finish();
        for (const auto& sample : missing)
            std::fprintf(stderr, "zorvane-cli: %s: %s\n", sample.name.c_str(),
                         sample.reason.c_str());
        if (!m_workbench.HasFailed()) return 0;
        m_console.Finish();
        return Fail(1, m_workbench.GetFailure() + "; see the log above");
    }

    // Names every file that Load Sample Set skipped or found damaged.
    int ReportLoad() {
        m_console.Finish();
        for (const auto& problem : m_workbench.GetLoadProblems())
            std::fprintf(stderr, "zorvane-cli: %s %s: %s\n",
                         problem.bDamaged ? "damaged (kept)" : "skipped", problem.name.c_str(),
                         problem.reason.c_str());
        if (!m_workbench.GetLoadError().empty()) return Fail(1, m_workbench.GetLoadError());
        return 0;
    }

    int EnterWorkdir(const std::string& fallback, bool bShared = false) {
        const std::string dir = m_options.workdir.empty() ? fallback : m_options.workdir;
        std::error_code ec;
        // The first failure is the reason: a folder that could not be made is then missing too.
        fs::create_directories(dir, ec);
        if (!ec && !fs::is_directory(dir, ec) && !ec)
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) return Fail(1, "cannot use " + dir + " as working directory: " + ec.message());
        std::string error;
        if (!m_workbench.SetWorkFolder(dir, error, bShared)) return Fail(1, error);
        return 0;
    }

    // A run that only passes mail through a filter reads the folder and writes names of its own:
    // deliveries that arrive together share the folder instead of taking turns.
    bool OnlyClassifiesMail() const {
        return std::all_of(m_options.steps.begin(), m_options.steps.end(), [](const CliStep& step) {
            return step.command->argument == ArgumentKind::kMessageFile;
        });
    }

    // The filter decides as the trained classifier; without a SOURCE the work folder is
    // --workdir, else the current folder.
    int UseFilter() {
        if (m_options.filter.empty()) return 0;
        if (m_options.source.empty()) {
            if (int status = EnterWorkdir(zv::StartFolder().string(), OnlyClassifiesMail());
                status != 0)
                return status;
            // Folders are classified by the pattern of the command line.
            m_doc.m_sampleSet.SetFolder(u"", zv::PathToWide(m_options.pattern));
        }
        std::string error;
        if (!m_workbench.LoadFilter(m_paths.Resolve(m_options.filter), error))
            return Fail(1, error);
        return 0;
    }

    // With a filter and no SOURCE there is no sample set: only steps that decide on files
    // given to them run (and what follows from their results).
    int CheckFilterStep(const CliStep& step) const {
        if (m_options.filter.empty() || !m_options.source.empty()) return 0;
        const CommandEntry& entry = *step.command;
        const bool bOnFiles =
            (entry.stage == Stage::kClassifier && entry.argument != ArgumentKind::kNone) ||
            entry.argument == ArgumentKind::kMessageFile;
        if (bOnFiles || entry.stage == Stage::kEvaluation) return 0;
        return Fail(2, "step '" + step.name +
                           "' needs a sample set; with --filter and no SOURCE only the steps "
                           "that classify given images run");
    }

    int OpenSource() {
        if (m_options.source.empty()) return 0;
        const std::string source = m_paths.Resolve(m_options.source);
        std::error_code ec;
        if (fs::is_directory(source, ec)) {
            m_workbench.ChooseSampleFolder(source, m_options.pattern);
            if (int status = EnterWorkdir(source); status != 0) return status;
        } else if (fs::is_regular_file(source, ec)) {
            if (int status = EnterWorkdir(fs::path(source).parent_path().string()); status != 0)
                return status;
            std::string error;
            if (!m_workbench.OpenDocument(source, error))
                return Fail(1, "failed to open document " + source + ": " + error);
        } else {
            return Fail(1, "no such folder or document: " + m_options.source);
        }
        m_workbench.LoadSampleSet();
        return ReportLoad();
    }

    // A step that its stage does not enable is a usage error. A step that fails says why,
    // unless the workbench failed the run itself: then its reason follows.
    int RunStep(const CliStep& step) {
        const CommandEntry& entry = *step.command;
        // A classifier of another set, or of one fold, is refused by name.
        if (std::string why = m_workbench.Refusal(entry.command); !why.empty())
            return Fail(2, "step '" + step.name + "': " + why);
        if (!m_workbench.IsEnabled(entry.command))
            return Fail(2, "step '" + step.name + "' needs " + StageNeeds(entry.stage));
        NoteFoldClassifier(entry);
        std::string error;
        const bool bRan = entry.run(m_workbench, Argument(step), error);
        if (bRan && entry.argument == ArgumentKind::kMessageFile) m_bMessagePassed = true;
        if (bRan || entry.cli.failure == nullptr || m_workbench.HasFailed()) return 0;
        m_console.Finish();
        return Fail(1, FillFailureText(entry.cli.failure, step.argument, error));
    }

    // Testing after Cross Validation decides with its last fold's classifier, as the window
    // does; standard error says so, the log stays as it is.
    void NoteFoldClassifier(const CommandEntry& entry) {
        if (entry.stage != Stage::kClassifier || !m_workbench.GetProvenance().IsFold()) return;
        m_console.Finish();
        std::fprintf(stderr, "zorvane-cli: note: step '%s' decides with the classifier of %s\n",
                     entry.cli.step, m_workbench.GetProvenance().SplitText().c_str());
    }

    // The step's argument as its command takes it; the learners of a learner list, and the
    // one learner of a step that names one, are also checked before the run.
    static CommandArgument Value(std::string value) {
        CommandArgument argument;
        argument.value = std::move(value);
        return argument;
    }
    static CommandArgument Learners(std::vector<std::string> learners, std::string value = {}) {
        CommandArgument argument = Value(std::move(value));
        argument.learners = std::move(learners);
        return argument;
    }

    CommandArgument Argument(const CliStep& step) const {
        switch (step.command->argument) {
            case ArgumentKind::kImageFile:
            case ArgumentKind::kFolder:
            case ArgumentKind::kDocumentFile:
            case ArgumentKind::kFilterFile:
                return Value(m_paths.Resolve(step.argument));
            case ArgumentKind::kMessageFile:
                return Value(step.argument == "-" ? step.argument
                                                  : m_paths.Resolve(step.argument));
            case ArgumentKind::kSplitKind:
                return Value(step.argument);
            case ArgumentKind::kLearnerList:
                return Learners(SplitLearnerNames(step.argument));
            case ArgumentKind::kOptionalLearner:
                if (step.argument.empty()) return {};
                return Learners({step.argument}, step.argument);
            case ArgumentKind::kTeaching:  // the window's Teach Filter only
            case ArgumentKind::kNone:
                break;
        }
        return {};
    }

    // Paths on the command line are relative to where the user started the program; the log
    // and the errors name them in full.
    struct InvocationPaths {
        std::string base = zv::StartFolder().string();
        std::string Resolve(const std::string& path) const {
            return fs::path(path).is_absolute()
                       ? path
                       : (fs::path(base) / path).lexically_normal().string();
        }
    };

    const CliOptions& m_options;
    bool m_bMessagePassed = false;
    InvocationPaths m_paths;
    CConsoleLog m_console;
    CZorvDoc m_doc;
    COutputLog m_log;
    CWorkbench m_workbench;
};

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
    if (IsImportMailMode(args)) return RunImportMail(args);
    std::string error;
    const auto options = ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "zorvane-cli: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        std::fputs(ImportMailUsage(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("zorvane-cli %s\n", ZORVANE_VERSION);
        return 0;
    }
    // The commands guard themselves; this catches what the steps around them might throw.
    try {
        CliSession session(*options);
        return session.Run();
    } catch (const std::exception& e) {
        return Fail(1, std::string("internal error: ") + e.what());
    }
}
