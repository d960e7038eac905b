// A sample list of 20,000 rows in a shown pane: filling it and sorting it by each column,
// each timed up to the first paint that follows. Each must stay well under 0.3 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <random>

#include "bench/BenchSupport.h"
#include "sampleset/SampleSet.h"
#include "shell/SampleView.h"

namespace {

constexpr int kSamples = 20000;

// Names in the usual scheme (spam categories, normal, unlabelled), appended unsorted.
CSampleSet& Samples() {
    static CSampleSet set;
    // Built on the first call only: m_nImages is still 0 then and is set once all samples are
    // added.
    if (set.m_nImages == 0) {
        // The fixed seed gives the same names and sizes on every run, so timings of different runs
        // compare like with like.
        std::mt19937 random(7);
        const char16_t* prefixes[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"zzz_", u"img"};
        for (int i = 0; i < kSamples; ++i) {
            std::u16string name = prefixes[random() % 8];
            for (int k = 0; k < 10; ++k) name += static_cast<char16_t>(u'a' + random() % 26);
            name += u".jpg";
            set.AddSample(name, 100 + static_cast<int>(random() % 900),
                          100 + static_cast<int>(random() % 900), false);
        }
        set.m_nImages = kSamples;
        // The training list takes each sample exactly once, in shuffled order, so a sort has real
        // work to do.
        set.m_trainIndices.resize(kSamples);
        for (int i = 0; i < kSamples; ++i) set.m_trainIndices[i] = i;
        std::shuffle(set.m_trainIndices.begin(), set.m_trainIndices.end(), random);
    }
    return set;
}

CSampleView& View() {
    // A widget needs a QApplication to exist; as a function static the view is built at the first
    // call, after main has made one.
    static CSampleView view;
    // Set-up happens once, while the view is still hidden; later calls return the same shown view.
    if (!view.isVisible()) {
        view.resize(640, 700);
        view.show();
        QApplication::processEvents();
        view.OnInitialUpdate();
        view.m_pSampleSet = &Samples();
    }
    return view;
}

void BM_FillTrainingList(benchmark::State& state) {
    CSampleView& view = View();
    for (auto _ : state) {
        // Resetting the view and handling the events it leaves are done before the clock starts.
        view.OnInitialUpdate();
        QApplication::processEvents();
        state.SetIterationTime(zv::bench::Seconds([&] {
            view.FillTrainingList();
            // repaint() paints at once, where update() would leave it to the event loop, outside
            // the timed span.
            view.repaint();
        }));
    }
    state.counters["rows"] = view.model()->rowCount();
}

void BM_SortByColumn(benchmark::State& state) {
    CSampleView& view = View();
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Sorting the list left by the previous iteration would measure input that is already
        // ordered, so the refill comes first, untimed.
        view.FillTrainingList();  // shuffled order each time
        QApplication::processEvents();
        state.SetIterationTime(zv::bench::Seconds([&] {
            view.OnColumnClick(column);
            view.repaint();
        }));
    }
    state.counters["rows"] = view.model()->rowCount();
}

BENCHMARK(BM_FillTrainingList)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
// DenseRange makes four runs, columns 0 to 3, which arrive as state.range(0).
BENCHMARK(BM_SortByColumn)
    ->ArgName("column")
    ->DenseRange(0, 3)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set is kept, so the bench can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after QApplication, which has by then removed Qt's own options from argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
