// Unusual and degenerate data through the built program: every case ends
// either with a complete result file (every trait present, no NaN or infinity
// in it or in its companion file) or with a clear message and exit status 255
// and no result file. Each case runs twice: with permutation thresholds and
// Gibbs sampling, and with false-discovery thresholds and the jackknife.
//
// The data sets are small and written here: two chromosomes of 5 markers
// 10 cM apart, 12 lines with genotypes from a fixed pseudo-random walk, 40
// crosses, and a trait driven by the maternal and offspring genotype at the
// second marker of chromosome 1, plus a little noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/driver/driver_test_support.h"

using namespace driver_test;

namespace {

// A small experiment, written out as a map file and a data file.
struct design {
    std::vector<std::vector<double>> dist;         // per chromosome: first-marker position, then distances (cM)
    std::vector<std::string> geno;                 // per line: one code per marker, in map order
    std::vector<std::pair<int, int>> crosses;      // mother, father (line indices)
    std::vector<std::string> traits;               // trait names
    std::vector<std::vector<std::string>> values;  // per cross: one value text per trait

    int total_marker() const {
        int n = 0;
        for (const auto& d : dist) n += static_cast<int>(d.size());
        return n;
    }
};

// Linear congruential generator with a fixed start: the same data every run.
class fixed_stream {
public:
    double next() {
        state_ = (state_ * 1103515245u + 12345u) % 2147483648u;
        return static_cast<double>(state_) / 2147483648.0;
    }

private:
    std::uint64_t state_ = 12345;
};

// Code of a genotype class: 0 P1 (A), 1 P2 (B), 2 F1 (H).
char code(int cls) { return "ABH"[cls]; }

// Maternal (m0 - m2) and offspring (dosage) additive score of a code.
double score(char c) { return c == 'A' ? 1 : c == 'B' ? -1 : 0; }

std::string number(double v) {
    std::ostringstream text;
    text.setf(std::ios::fixed);
    text.precision(4);
    text << v;
    return text.str();
}

design base_design() {
    design d;
    d.dist = {{0, 10, 10, 10, 10}, {0, 10, 10, 10, 10}};
    fixed_stream rnd;
    const int lines = 12;
    for (int i = 0; i < lines; ++i) {
        std::string row;
        for (const auto& chr : d.dist) {
            int cls = static_cast<int>(rnd.next() * 3);
            for (std::size_t m = 0; m < chr.size(); ++m) {
                if (m > 0 && rnd.next() < 0.2) cls = static_cast<int>(rnd.next() * 3);
                row += code(cls);
            }
        }
        d.geno.push_back(row);
    }
    for (int i = 0; i < lines && d.crosses.size() < 40; ++i) {
        for (int j = 0; j < lines && d.crosses.size() < 40; ++j) {
            if (i != j) d.crosses.emplace_back(i, j);
        }
    }
    d.traits = {"T1"};
    for (const auto& [mother, father] : d.crosses) {
        const char m = d.geno[mother][1], f = d.geno[father][1];
        const double y = 10 + 1.5 * score(m) + 0.8 * (score(m) + score(f)) / 2 + rnd.next() - 0.5;
        d.values.push_back({number(y)});
    }
    return d;
}

std::string map_text(const design& d) {
    std::ostringstream out;
    out << "_Chromosomes " << d.dist.size() << "\n_MarkerNumbers";
    std::size_t longest = 0;
    for (const auto& chr : d.dist) {
        out << ' ' << chr.size();
        longest = std::max(longest, chr.size());
    }
    out << "\n_DistanceUnit cM\n_MapFunction K\n*MapBegin*\nMarker";
    for (std::size_t c = 0; c < d.dist.size(); ++c) out << " Ch" << c + 1;
    out << '\n';
    for (std::size_t k = 0; k < longest; ++k) {
        out << k + 1;
        for (const auto& chr : d.dist) {
            if (k < chr.size()) out << ' ' << chr[k];
        }
        out << '\n';
    }
    out << "*MapEnd*\n";
    return out.str();
}

std::string data_text(const design& d) {
    std::ostringstream out;
    out << "_Population IF2RND\n_Mode EMBRYO\n_Genotypes " << d.geno.size() << "\n_Observations " << d.crosses.size()
        << "\n_TotalMarker " << d.total_marker() << "\n_TraitNumber " << d.traits.size()
        << "\n_MarkerCode P1=A P2=B F1=H\n_Environments no\n_Replications no\n*MarkerBegin*\nLine";
    for (std::size_t c = 0; c < d.dist.size(); ++c) {
        for (std::size_t m = 0; m < d.dist[c].size(); ++m) out << " C" << c + 1 << 'M' << m + 1;
    }
    out << ";\n";
    for (std::size_t i = 0; i < d.geno.size(); ++i) {
        out << 'L' << i + 1;
        for (char c : d.geno[i]) out << ' ' << c;
        out << ";\n";
    }
    out << "*MarkerEnd*\n*TraitBegin*\nCross";
    for (const auto& t : d.traits) out << ' ' << t;
    out << ";\n";
    for (std::size_t j = 0; j < d.crosses.size(); ++j) {
        out << 'L' << d.crosses[j].first + 1 << 'x' << 'L' << d.crosses[j].second + 1;
        for (const auto& v : d.values[j]) out << ' ' << v;
        out << ";\n";
    }
    out << "*TraitEnd*\n";
    return out.str();
}

// A second trait of plain noise around 5.
void add_noise_trait(design& d, const std::string& name) {
    fixed_stream rnd;
    d.traits.push_back(name);
    for (auto& v : d.values) v.push_back(number(5 + rnd.next()));
}

// Keeps the first n crosses.
void keep_crosses(design& d, std::size_t n) {
    d.crosses.resize(n);
    d.values.resize(n);
}

// Sets the code of global marker index m (from 0, map order) in every line.
void set_marker(design& d, std::size_t m, char c) {
    for (auto& row : d.geno) row[m] = c;
}

// ---- the runs ----

struct run_mode {
    const char* name;
    const char* conf;
};

const run_mode modes[] = {
    {"Permutation", "_map_epistasis 0\n_permutation_times 100\n_Gibbs_sample_size 1000\n"},
    {"Jackknife", "_map_epistasis 0\n_permutation_times 0\n_Gibbs_sample_size 0\n"},
};

struct outcome {
    int status = -1;
    std::string console;
    bool has_result = false;
    std::string result;
    std::string companion;
    bool partial_left = false;
};

outcome run_design(const fs::path& work, const design& d, const run_mode& mode) {
    fs::create_directories(work);
    write_file(work / "map.txt", map_text(d));
    write_file(work / "data.txt", data_text(d));
    write_file(work / "harrowvine.conf", mode.conf);
    const run_result r = run_program_binary(work, "map.txt\ndata.txt\nresult.txt\n\n");
    outcome o;
    o.status = r.status;
    o.console = r.out;
    o.has_result = fs::exists(work / "result.txt");
    if (o.has_result) o.result = read_file(work / "result.txt");
    if (fs::exists(work / "result.txt.h2.txt")) o.companion = read_file(work / "result.txt.h2.txt");
    o.partial_left = temporary_left(work, "result.txt");
    return o;
}

bool has_non_finite(const std::string& text) {
    std::string low = text;
    for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low.find("nan") != std::string::npos || low.find("inf") != std::string::npos;
}

// Whether trait t has no present value or one value throughout.
bool cannot_be_mapped(const design& d, std::size_t t) {
    std::string first;
    for (const auto& v : d.values) {
        if (v[t] == ".") continue;
        if (first.empty()) first = v[t];
        if (v[t] != first) return false;
    }
    return true;
}

// What keeps the run from being a complete result: "" when it is one (a trait
// that cannot be mapped among others that can is left out).
std::string incomplete_result(const outcome& o, const design& d) {
    if (o.status != 0) return "exit status " + std::to_string(o.status) + ", console:\n" + o.console;
    const std::string end = "Computation complete, have fun!\n\nPress any key to exit!\n";
    if (o.console.size() < end.size() || o.console.compare(o.console.size() - end.size(), end.size(), end) != 0)
        return "the console does not end with the completion and exit messages:\n" + o.console;
    if (!o.has_result) return "no result file";
    if (o.partial_left) return "a temporary result file is left behind";
    for (std::size_t t = 0; t < d.traits.size(); ++t) {
        const std::string line = "_trait " + std::to_string(t + 1) + " " + d.traits[t] + "\n";
        if (cannot_be_mapped(d, t)) {
            // Left out, with a message, when other traits can be mapped.
            if (o.result.find(line) != std::string::npos) return "the result file has a block of " + d.traits[t];
            if (o.console.find("Trait \"" + d.traits[t] + "\" is left out: ") == std::string::npos)
                return "the console does not say that " + d.traits[t] + " is left out:\n" + o.console;
            continue;
        }
        if (o.result.find(line) == std::string::npos) return "the result file lacks the line " + line;
        if (o.companion.find(line) == std::string::npos) return "the heritability file lacks the line " + line;
    }
    if (has_non_finite(o.result)) return "NaN or infinity in the result file:\n" + o.result;
    if (has_non_finite(o.companion)) return "NaN or infinity in the heritability file:\n" + o.companion;
    return "";
}

// What keeps the run from stopping with `message`: "" when it does.
std::string not_stopped_with(const outcome& o, const std::string& message) {
    if (o.status != 255) return "exit status " + std::to_string(o.status) + ", console:\n" + o.console;
    const std::string end = message + "\nPress any key to exit!\n";
    if (o.console.size() < end.size() || o.console.compare(o.console.size() - end.size(), end.size(), end) != 0)
        return "the console does not end with the message:\n" + o.console;
    if (o.has_result) return "a result file was written";
    return "";
}

// One case: how the data set is made, and what each mode must give: the
// message the run stops with, or "" for a complete result file.
struct degenerate_case {
    const char* name;
    std::function<void(design&)> make;
    const char* message[2];  // per mode: Permutation, Jackknife
};

const degenerate_case cases[] = {
    {"ConstantTrait",
     [](design& d) {
         for (auto& v : d.values) v[0] = "7.5";
     },
     {"All values of trait \"T1\" are the same in data file, the trait can not be mapped!",
      "All values of trait \"T1\" are the same in data file, the trait can not be mapped!"}},
    {"HandfulOfObservations", [](design& d) { keep_crosses(d, 6); }, {"", ""}},
    {"SingleLineCrossedWithItself",
     [](design& d) {
         for (auto& c : d.crosses) c = {0, 0};
     },
     {"", ""}},
    {"MonomorphicMarker", [](design& d) { set_marker(d, 1, 'A'); }, {"", ""}},
    {"MarkerMissingInEveryLine", [](design& d) { set_marker(d, 1, '.'); }, {"", ""}},
    {"ChromosomeOfTwoMarkers",
     [](design& d) {
         d.dist[1] = {0, 10};
         for (auto& row : d.geno) row.resize(7);
     },
     {"", ""}},
    {"ZeroDistanceBetweenMarkers", [](design& d) { d.dist[0][2] = 0; }, {"", ""}},
    {"SomeTraitValuesNotNumbers",
     [](design& d) {
         for (std::size_t j = 0; j < d.values.size(); j += 3) d.values[j][0] = j % 2 ? "n/a" : "NA";
     },
     {"The value \"NA\" of trait \"T1\" in line 1 in data file is not a number, please write a missing value as \".\"!",
      "The value \"NA\" of trait \"T1\" in line 1 in data file is not a number, please write a missing value as "
      "\".\"!"}},
    {"EveryTraitValueNotANumber",
     [](design& d) {
         for (auto& v : d.values) v[0] = "x";
     },
     {"The value \"x\" of trait \"T1\" in line 1 in data file is not a number, please write a missing value as \".\"!",
      "The value \"x\" of trait \"T1\" in line 1 in data file is not a number, please write a missing value as "
      "\".\"!"}},
    {"TraitValueTooLarge",
     [](design& d) { d.values[3][0] = "1e60"; },
     {"The value \"1e60\" of trait \"T1\" in line 4 in data file is too large!",
      "The value \"1e60\" of trait \"T1\" in line 4 in data file is too large!"}},
    {"EveryObservationMissingForOneTrait",
     [](design& d) {
         add_noise_trait(d, "T2");
         for (auto& v : d.values) v[1] = ".";
     },
     {"", ""}},
    {"MoreTraitsThanObservations",
     [](design& d) {
         keep_crosses(d, 3);
         for (int t = 2; t <= 5; ++t) add_noise_trait(d, "T" + std::to_string(t));
     },
     {"", "Too few jackknife sampling times!"}},
};

class Degenerate : public testing::TestWithParam<std::tuple<degenerate_case, run_mode>> {};

TEST_P(Degenerate, EndsWithCompleteResultOrClearMessage) {
    const degenerate_case& c = std::get<0>(GetParam());
    const run_mode& mode = std::get<1>(GetParam());
    const int m = std::string(mode.name) == modes[0].name ? 0 : 1;
    design d = base_design();
    c.make(d);
    const outcome o = run_design(scratch_dir() / "work", d, mode);
    const std::string message = c.message[m];
    const std::string problem = message.empty() ? incomplete_result(o, d) : not_stopped_with(o, message);
    EXPECT_EQ(problem, "") << "expected " << (message.empty() ? "a complete result file" : "the message " + message);
}

std::string case_name(const testing::TestParamInfo<std::tuple<degenerate_case, run_mode>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Degenerate, testing::Combine(testing::ValuesIn(cases), testing::ValuesIn(modes)),
                         case_name);

// A zero distance between two markers is read as 0.1 cM: the interval gets the
// single scan position 0, and the chromosome's later positions move by 0.1.
TEST(DegenerateMap, ZeroDistanceBecomesATenthOfACentimorgan) {
    design d = base_design();
    d.dist[0][2] = 0;
    const outcome o = run_design(scratch_dir() / "work", d, modes[1]);
    ASSERT_EQ(incomplete_result(o, d), "");
    const std::size_t plot = o.result.find("_plot_QTL\n");
    ASSERT_NE(plot, std::string::npos);
    std::istringstream block(o.result.substr(plot));
    std::string line, intervals, distances;
    while (std::getline(block, line)) {
        if (line.rfind("_interval ", 0) == 0) intervals = line;
        if (line.rfind("_distance ", 0) == 0) distances = line;
        if (!distances.empty()) break;
    }
    std::istringstream iv(intervals.substr(10)), dv(distances.substr(10));
    std::string g, x;
    int at_interval2 = 0;
    while (iv >> g && dv >> x) {
        if (g == "2") {
            ++at_interval2;
            EXPECT_EQ(x, "0.00");
        }
    }
    EXPECT_EQ(at_interval2, 1);
}

// When every observation is the same cross of one line with itself, no
// genotype differs between observations: every F value and critical value is
// 0 and no QTL is reported, with and without permutations.
TEST(DegenerateCrosses, ALineCrossedWithItselfShowsNothingToMap) {
    design d = base_design();
    for (auto& c : d.crosses) c = {0, 0};
    for (const run_mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        const outcome o = run_design(scratch_dir() / mode.name, d, mode);
        ASSERT_EQ(incomplete_result(o, d), "");
        EXPECT_EQ(o.result.find("_QTL_effect"), std::string::npos);
        std::istringstream lines(o.result);
        std::string line;
        int critical = 0, f_lines = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("_critical_value ", 0) == 0) {
                ++critical;
                EXPECT_EQ(line, "_critical_value 0.00");
            }
            // The lines of F values: numbers only, ending in ";".
            if (!line.empty() && line.back() == ';' && line[0] != '_') {
                ++f_lines;
                std::istringstream cells(line.substr(0, line.size() - 1));
                std::string f;
                while (cells >> f) EXPECT_EQ(f, "0.00");
            }
        }
        EXPECT_EQ(critical, 2);
        EXPECT_EQ(f_lines, 2);
    }
}

}  // namespace
