// Reading speed of the map and data files, and the cost of the marker
// coefficient tables.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "input/data.h"
#include "input/data_reader.h"
#include "input/map_reader.h"
#include "input/population_loader.h"

namespace {

// A generated map and data file in a private temporary directory.
class generated_files {
public:
    // `chromosomes` x `per_chr` markers 5 cM apart, `lines` lines, `obs`
    // crosses with two traits; line per record, or marker per record.
    generated_files(int chromosomes, int per_chr, int lines, int obs, bool by_marker) {
        // mkdtemp overwrites the six X's in place, so it is given the string's own writable
        // buffer. Without the directory there is nothing to measure, so a failure aborts.
        std::string tmpl = (std::filesystem::temp_directory_path() / "hv-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        dir_ = tmpl;
        map_file = (dir_ / "bench.map").string();
        data_file = (dir_ / "bench.dat").string();
        write_map(chromosomes, per_chr);
        write_data(chromosomes * per_chr, lines, obs, by_marker);
    }
    // The directory and both files go with the object, so a benchmark must keep it alive for as
    // long as it reads them. The error_code overload lets a failed removal pass instead of
    // throwing out of the destructor.
    ~generated_files() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string map_file, data_file;

private:
    void write_map(int chromosomes, int per_chr) {
        std::ofstream out(map_file);
        out << "_Chromosomes " << chromosomes << "\n_MarkerNumbers";
        for (int c = 0; c < chromosomes; ++c) out << ' ' << per_chr;
        out << "\n_DistanceUnit cM\n*MapBegin*\nMarker";
        for (int c = 0; c < chromosomes; ++c) out << " C" << c + 1;
        out << '\n';
        // One row per marker rank, one column per chromosome. An entry is the distance from the
        // marker above it, so 50 markers span 49 x 5 = 245 cM.
        for (int k = 1; k <= per_chr; ++k) {
            out << k;
            for (int c = 0; c < chromosomes; ++c) out << (k == 1 ? " 0" : " 5");
            out << '\n';
        }
        out << "*MapEnd*\n";
    }

    // Codes drawn from a fixed linear congruential sequence: mostly A and B,
    // some H, D, C and missing.
    static char code(unsigned& state) {
        // Unsigned overflow wraps, which the sequence relies on. The shift drops the low bits,
        // whose periods are short. From the seed 12345 the state becomes 3554416254, the shift
        // gives 54236 and the remainder is 16, so the first code is H. Of the 20 remainders, A and
        // B take 8 each, H 2, D and missing 1 each.
        state = state * 1103515245u + 12345u;
        const unsigned v = (state >> 16) % 20;
        return v < 8 ? 'A' : v < 16 ? 'B' : v < 18 ? 'H' : v < 19 ? 'D' : '.';
    }

    void write_data(int markers, int lines, int obs, bool by_marker) {
        std::ofstream out(data_file);
        out << "_Population IF2RND\n_Mode EMBRYO\n_Genotypes " << lines << "\n_Observations " << obs
            << "\n_TotalMarker " << markers << "\n_TraitNumber 2\n_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C\n"
            << "_Environments no\n_Replications no\n*MarkerBegin*\n";
        // Both layouts draw the same sequence, but in file order, so a given line and marker can
        // hold different codes in the two files.
        unsigned state = 12345;
        std::string row;
        if (by_marker) {
            out << "#mk";
            for (int i = 0; i < lines; ++i) out << " L" << i;
            out << ";\n";
            for (int m = 0; m < markers; ++m) {
                row = "M" + std::to_string(m);
                for (int i = 0; i < lines; ++i) (row += ' ') += code(state);
                out << row << ";\n";
            }
        } else {
            out << "Line";
            for (int m = 0; m < markers; ++m) out << " M" << m;
            out << ";\n";
            for (int i = 0; i < lines; ++i) {
                row = "L" + std::to_string(i);
                for (int m = 0; m < markers; ++m) (row += ' ') += code(state);
                out << row << ";\n";
            }
        }
        out << "*MarkerEnd*;\n*TraitBegin*\nCross T1 T2;\n";
        for (int j = 0; j < obs; ++j) {
            // With 100 lines the crosses begin L0xL3, L1xL10. The pair depends on j modulo
            // `lines`, so 300 observations repeat each cross three times. Mother and father differ
            // by 6j + 3, which is odd, so an even number of lines never yields a line crossed with
            // itself.
            const int mother = j % lines, father = (j * 7 + 3) % lines;
            out << 'L' << mother << 'x' << 'L' << father << ' ' << j * 0.5 << ' ' << (j % 10 == 0 ? "." : "1.25")
                << ";\n";
        }
        out << "*TraitEnd*;\n";
    }

    std::filesystem::path dir_;
};

// 1,000 lines x 10,000 markers (10 chromosomes), 2,000 observations.
void BM_ReadDataFile(benchmark::State& state) {
    const bool by_marker = state.range(0) != 0;
    const generated_files files(10, 1000, 1000, 2000, by_marker);
    // The rate counts the data file alone, although reading the small map is timed too.
    std::uintmax_t bytes = std::filesystem::file_size(files.data_file);
    for (auto _ : state) {
        // A fresh population per pass keeps one reading from building on the last. The map goes
        // first because the data reader checks its marker count against it.
        data pop;
        read_map(files.map_file, pop);
        pop.compute_map_length();
        read_data(files.data_file, pop);
        benchmark::DoNotOptimize(pop.geno.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.SetLabel(by_marker ? "marker per record" : "line per record");
}
BENCHMARK(BM_ReadDataFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// marker_coeff_a for 300 observations of 100 lines at 200 markers (4
// chromosomes of 50).
void BM_MarkerCoeffA(benchmark::State& state) {
    const generated_files files(4, 50, 100, 300, false);
    const auto pop = load_population(files.map_file, files.data_file);
    // Declared outside the loop, so later passes can reuse the storage of the first.
    std::vector<Mat> out;
    for (auto _ : state) {
        pop->marker_coeff_a(0, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MarkerCoeffA)->Unit(benchmark::kMicrosecond);

// qtl_coeff_a at one scan position, 300 observations.
void BM_QtlCoeffA(benchmark::State& state) {
    const generated_files files(4, 50, 100, 300, false);
    const auto pop = load_population(files.map_file, files.data_file);
    Mat out;
    for (auto _ : state) {
        // The arguments stay fixed, so each pass repeats the same position.
        pop->qtl_coeff_a(out, 0, 1, 7, 0.0198, 0.0297);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_QtlCoeffA)->Unit(benchmark::kMicrosecond);

}  // namespace
