#include "CliRunner.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "CommandLine.h"
#include "ConsoleLog.h"
#include "classifier/LearnerName.h"
#include "commands/CommandTable.h"
#include "commands/LearnerInputs.h"
#include "commands/Workbench.h"
#include "outputlog/OutputLog.h"
#include "platform/ImageLoader.h"
#include "platform/WorkFolder.h"
#include "report/ReportWriter.h"
#include "sampleset/ZorvDoc.h"

namespace fs = std::filesystem;

namespace {

// Lines kept in memory; the log file and standard output get every line anyway.
constexpr int kConsoleCapacity = 1000;

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "zorvane-cli: %s\n", message.c_str());
    return status;
}

class CliSession {
  public:
    explicit CliSession(const CliOptions& options)
        : m_options(options), m_console(stdout), m_workbench(m_doc, m_log) {
        m_log.SetCapacity(kConsoleCapacity);
        m_workbench.SetJobCount(options.jobs);
        if (options.maxPixels > 0) m_workbench.SetLoaderOptions({options.maxPixels});
        m_log.AddObserver(
            [this](const std::string& text, bool bNewLine) { m_console.OnLine(text, bNewLine); });
    }

    int Run() {
        if (int status = ChooseLearner(m_options.learner); status != 0) return status;
        m_workbench.SetMaxFalseBlock(m_options.maxFalseBlock);
        // Learner names are checked before anything runs.
        for (const CliStep& step : m_options.steps) {
            std::vector<std::string> names;
            if (step.name == "train" && !step.argument.empty()) names = {step.argument};
            if (step.name == "compare") names = SplitLearnerNames(step.argument);
            for (const std::string& name : names) {
                std::string error;
                const auto spec = ParseLearner(name, error);
                if (!spec) return Fail(2, error);
                if (spec->HasKind("text") && !m_workbench.CheckTextKind(error))
                    return Fail(1, error);
            }
        }
        if (int status = OpenSource(); status != 0) return status;
        if (int status = CheckFailures(); status != 0) return status;
        for (const CliStep& step : m_options.steps) {
            if (int status = RunStep(step); status != 0) return status;
            if (int status = CheckFailures(); status != 0) return status;
        }
        m_console.Finish();
        return CheckFailures();  // the last lines may have met a full standard output
    }

  private:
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

    int EnterWorkdir(const std::string& fallback) {
        const std::string dir = m_options.workdir.empty() ? fallback : m_options.workdir;
        std::error_code ec;
        // The first failure is the reason: a folder that could not be made is then missing too.
        fs::create_directories(dir, ec);
        if (!ec && !fs::is_directory(dir, ec) && !ec)
            ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) return Fail(1, "cannot use " + dir + " as working directory: " + ec.message());
        std::string error;
        if (!m_workbench.SetWorkFolder(dir, error)) return Fail(1, error);
        return 0;
    }

    int OpenSource() {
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

    int RunStep(const CliStep& step) {
        if (step.name == "save") {
            std::string error;
            if (!m_workbench.SaveDocument(m_paths.Resolve(step.argument), error))
                return Fail(1, "failed to save document " + step.argument + ": " + error);
            return 0;
        }
        if (step.name == "report") return WriteReport(step.argument);
        const CommandEntry* entry = FindCommandByStep(step.name.c_str());
        if (entry == nullptr) return Fail(2, "unknown step " + step.name);
        if (!m_workbench.IsEnabled(entry->command))
            return Fail(2, "step '" + step.name + "' needs " + entry->needs);
        return Execute(entry->command, step);
    }

    // Writes nothing to the log, so that the evaluation's own output stays as it was.
    int WriteReport(const std::string& dir) {
        const CEvaluationRecord& record = m_workbench.GetLastEvaluation();
        const CComparison& comparison = m_workbench.GetLastComparison();
        if (!record.HasRun() && !comparison.HasRun())
            return Fail(2,
                        "step 'report' needs an evaluation: run 'test' or "
                        "'crossval' first (or 'compare')");
        std::string error;
        if (!WriteEvaluationReport(m_paths.Resolve(dir), record, error,
                                   SampleImageLoader(m_workbench.GetLoaderOptions()),
                                   m_bComparedLast ? &comparison : nullptr))
            return Fail(1, "failed to write the report: " + error);
        return 0;
    }

    int Execute(Command command, const CliStep& step) {
        switch (command) {
            case Command::kCreateTrainingSet:
                m_workbench.CreateTrainingSet();
                break;
            case Command::kExtractFeature:
                m_workbench.ExtractFeature();
                break;
            case Command::kCompareClassifiers: {
                std::string error;
                m_workbench.CompareClassifiers(SplitLearnerNames(step.argument), error);
                m_bComparedLast = true;
                break;
            }
            case Command::kCrossValidation:
                m_workbench.CrossValidation();
                m_bComparedLast = false;
                break;
            case Command::kExtractTrainFeature:
                m_workbench.ExtractTrainFeature();
                break;
            case Command::kTrainClassifier:
                if (!step.argument.empty()) ChooseLearner(step.argument);
                m_workbench.TrainClassifier();
                break;
            case Command::kTestAllSamples:
                m_workbench.TestAllSamples();
                m_bComparedLast = false;
                break;
            case Command::kClassifyFolder:
                if (std::string error;
                    !m_workbench.ClassifyFolder(m_paths.Resolve(step.argument), error) &&
                    !m_workbench.HasFailed()) {
                    m_console.Finish();
                    return Fail(1, error);
                }
                break;
            case Command::kTestSample:
                if (std::string reason;
                    !m_workbench.TestSample(m_paths.Resolve(step.argument), &reason) &&
                    !m_workbench.HasFailed()) {
                    m_console.Finish();
                    return Fail(1, "cannot load image " + step.argument + ": " + reason);
                }
                break;
            default:
                break;
        }
        return 0;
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
    InvocationPaths m_paths;
    CConsoleLog m_console;
    CZorvDoc m_doc;
    COutputLog m_log;
    CWorkbench m_workbench;
    // Whether the last evaluating step was compare, whose table the report then carries.
    bool m_bComparedLast = false;
};

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
    std::string error;
    const auto options = ParseCommandLine(args, error);
    if (!options) {
        std::fprintf(stderr, "zorvane-cli: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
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
