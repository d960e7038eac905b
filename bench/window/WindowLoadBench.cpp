// bench_window_load FOLDER [ROUNDS]: Load Sample Set of FOLDER in the shown window and with
// zorvane-cli, alternately, ROUNDS times each (default 3); prints the wall-clock and CPU seconds
// of each run and the ratios of the medians. Run it with a display (or QT_QPA_PLATFORM=offscreen).
#include <sys/resource.h>
#include <sys/wait.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/MainFrame.h"
#include "shell/ZorvaneApp.h"

namespace {

struct Cost {
    double wall = 0;
    double cpu = 0;
};

// User plus system time, for this process or for its finished children, depending on who.
double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Cost RunCli(const std::string& folder) {
    // RUSAGE_CHILDREN adds up all children that have ended and been waited for, so only the
    // difference belongs to this run. std::system waits for the command, which makes the second
    // reading complete.
    const double cpu = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer timer;
    timer.start();
    // ZORVANE_CLI has to be a string literal macro, since it is joined to its neighbours at
    // compile time.
    const std::string command = "'" ZORVANE_CLI "' '" + folder + "' >/dev/null 2>&1";
    // A failure is only reported; the time of that run still enters the medians.
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "zorvane-cli failed\n");
    return {timer.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

// A fresh application per run, so both start from an empty sample set.
Cost RunWindow(const std::string& folder) {
    CZorvaneApp app;
    int exitCode = 0;
    app.InitInstance({QStringLiteral("zorvane")}, exitCode);
    app.ShowMainWindow();
    QCoreApplication::processEvents();
    CMainFrame* frame = app.MainFrame();
    frame->Workbench().OpenSampleSet(folder + "/any.jpg");
    // A disabled QAction ignores trigger(), so the command states are refreshed once the folder is
    // set and before the action is used.
    frame->UpdateCommandStates();
    // Measuring starts with the window already up, so its start-up is left out, while the time in
    // RunCli includes starting the process.
    const double cpu = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    frame->findChild<QAction*>(QStringLiteral("actionLoadSampleSet"))->trigger();
    // WaitForMoreEvents sleeps until something arrives, so waiting adds next to nothing to the
    // processor time being measured.
    while (frame->IsCommandRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Events still queued when the command ends, such as repaints, count as part of the load.
    QCoreApplication::processEvents();
    const Cost cost{timer.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_SELF) - cpu};
    frame->hide();
    return cost;
}

// Sorts its own copy and needs at least one value, which main ensures with a minimum of one round.
// For an even count it takes the upper middle: 1, 2, 3, 4 give 3.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window_load FOLDER [ROUNDS]\n");
        return 2;
    }
    // Made absolute so that the path does not depend on the working directory of whoever uses it.
    const std::string folder = std::filesystem::absolute(argv[1]).string();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<double> cliWall, cliCpu, winWall, winCpu;
    for (int r = 0; r < rounds; ++r) {
        const Cost cli = RunCli(folder);
        const Cost win = RunWindow(folder);
        std::printf("round %d: cli %.3f s (cpu %.3f s), window %.3f s (cpu %.3f s)\n", r + 1,
                    cli.wall, cli.cpu, win.wall, win.cpu);
        cliWall.push_back(cli.wall);
        cliCpu.push_back(cli.cpu);
        winWall.push_back(win.wall);
        winCpu.push_back(win.cpu);
    }
    // A ratio of medians, not a median of the rounds' ratios, so one slow round on either side has
    // little weight.
    std::printf("median ratio window/cli: wall %.3f, cpu %.3f\n", Median(winWall) / Median(cliWall),
                Median(winCpu) / Median(cliCpu));
    return 0;
}
