// A whole default single-locus analysis (1000 permutations, 20000 Gibbs
// samples) on 10 chromosomes of 21 markers 5 cM apart with 300 observations,
// timed stage by stage: interval selection, genome scan (with thresholds,
// peaks and QTL choice) and effect estimation. The stages are timed from the
// run's own progress messages, so the run is the one the program performs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <streambuf>
#include <string>
#include <vector>

#include "mapping/mcim.h"
#include "mapping/result_writer.h"
#include "tests/selection/sim_population.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Keeps the console text and the time at which each message was completed
// (every message ends with two line ends).
class timed_console : public std::streambuf {
public:
    std::vector<clock_type::time_point> stamps;
    std::string text;

protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) put(static_cast<char>(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) put(s[i]);
        return n;
    }

private:
    void put(char c) {
        text.push_back(c);
        const std::size_t n = text.size();
        if (n >= 2 && text[n - 1] == '\n' && text[n - 2] == '\n') stamps.push_back(clock_type::now());
    }
};

double seconds(clock_type::time_point a, clock_type::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

sim::design bench_design() {
    sim::design d;
    d.markers = std::vector<int>(10, 21);
    d.spacing = 5;
    d.lines = 100;
    d.observations = 300;
    d.qtls = {{0, 6, 1.0, 0.6, 0.0, 0.0}, {3, 12, 0.0, 0.8, 0.5, 0.0}, {7, 3, 0.6, 0.0, 0.0, 0.4}};
    return d;
}

void BM_default_single_locus_run(benchmark::State& state) {
    const mapping_options options;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "hv_mapping_bench";
    std::filesystem::create_directories(dir);
    const std::unique_ptr<data> pop = sim::load(bench_design(), dir.string());

    double selection = 0, scan = 0, effects = 0, writing = 0;
    std::size_t qtl = 0;
    for (auto _ : state) {
        MCIM mapping(std::make_unique<mk_slct>(*pop), *pop, options);
        timed_console buffer;
        std::ostream console(&buffer);
        const clock_type::time_point start = clock_type::now();
        run_mapping(mapping, console);
        const clock_type::time_point computed = clock_type::now();
        write_results(mapping, (dir / "result.txt").string(), options.max_decimal, 15, true, true);
        const clock_type::time_point written = clock_type::now();
        // Messages: selection start and end, scan start and end, effects start, end.
        if (buffer.stamps.size() != 6) {
            state.SkipWithError("unexpected console messages");
            break;
        }
        selection += seconds(start, buffer.stamps[1]);
        scan += seconds(buffer.stamps[1], buffer.stamps[3]);
        effects += seconds(buffer.stamps[3], computed);
        writing += seconds(computed, written);
        qtl = mapping.get_qtl(0).size();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["selection_s"] = selection / runs;
    state.counters["scan_s"] = scan / runs;
    state.counters["effects_s"] = effects / runs;
    state.counters["write_s"] = writing / runs;
    state.counters["qtl"] = static_cast<double>(qtl);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_default_single_locus_run)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
