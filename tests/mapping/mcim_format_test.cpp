// Cell formats of the result file: row heads, effect cells, table headers, the
// scan block and the all-peaks block, on values set by hand.
#include <gtest/gtest.h>

#include <sstream>

#include "mapping/effect_cells.h"
#include "tests/mapping/mapping_probe.h"
#include "tests/selection/sim_population.h"
#include "tests/support/scratch.h"
#include "tests/mapping/trait_start.h"

namespace {

class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::design d;
        d.markers = {5, 2, 4};  // marker names C1M01 ... C3M04: longest 5, interval width 15
        d.observations = 40;
        d.lines = 12;
        pop = sim::load(d, hv_test::scratch_dir().string());
        m = new_mapping(*pop, console);
        start_traits(*m, 0);
    }

    // Members are destroyed in reverse order, so the mapping object goes first, before the console
    // it writes to and the population it was built on. Keep m last.
    std::unique_ptr<data> pop;
    std::ostringstream console;
    std::unique_ptr<MCIM> m;
};

TEST_F(FormatTest, RowHeadCells) {
    std::ostringstream os;
    os.precision(4);
    // Interval numbers run on over the markers of all chromosomes: 5 + 2 = 7 come before
    // chromosome 3, so 9 is its second interval. The position adds the interval's start, 10 + 3.5
    // = 13.5, while the range ends are printed as given, rounded to one decimal.
    m->write_row_head(9, os, 13, true, 3.5, 12.26, 27.74);
    EXPECT_EQ(os.str(), "3-2       C3M02-C3M03  13.5        12.3-27.7      ");
    EXPECT_EQ(os.precision(), 4);  // the cells are built apart from the stream

    std::ostringstream without_range;
    // With the flag false the row ends after the position cell and the range values are not
    // printed.
    m->write_row_head(1, without_range, 13, false, 0, 0, 0);
    EXPECT_EQ(without_range.str(), "1-1       C1M01-C1M02  0.0         ");
}

TEST_F(FormatTest, EffectCells) {
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::left, std::ios::adjustfield);
    os.precision(4);
    // Estimate and standard error take the table's 4 decimals, the p-value 6: 0.0123456 becomes
    // 0.012346. Fixed notation and left alignment are set on the stream by the test beforehand.
    EffectCells::write_estimate(os, 12, 4, 1.23456, 0.5, 0.0123456);
    EXPECT_EQ(os.str(), "1.2346      0.5000      0.012346    ");
    EXPECT_EQ(os.precision(), 4);
    std::ostringstream other;
    other.setf(std::ios::fixed, std::ios::floatfield);
    // A new stream has precision 6, so the 2 read afterwards must have been set by this call.
    EffectCells::write_estimate(other, 12, 2, -1, 0, 0.05);
    EXPECT_EQ(other.precision(), 2);  // back at the table's digits after the p-value
}

TEST_F(FormatTest, EffectHeaderLine) {
    // A row is put in first to show that the header goes in front of the existing lines instead of
    // replacing them.
    edit_texts(*m, 0, [](MCIM::trait_texts& x) { x.effect_lines = {"row"}; });
    m->effect_header(0, 13, 12);
    const std::vector<std::string>& lines = m->get_effect_lines(0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "row");
    EXPECT_EQ(lines[0],
              "QTL       interval     position    range          "
              "A_m         SE          P-Value     "
              "A_Em        SE          P-Value     "
              "D_m         SE          P-Value     "
              "D_Em        SE          P-Value     ");
}

TEST_F(FormatTest, ScanBlock) {
    // The three profile vectors run in parallel: entry i of each describes the same scan point.
    // Values are printed with two decimals, so 0.1234 gives 0.12.
    trait_result r;
    r.profile.interval = {1, 1, 2};
    r.profile.pos = {0, 1.5, 0};
    r.profile.F = {0.1234, 10, 3.456};
    r.critical.F = 7.891;
    m->set_result(0, r);
    std::ostringstream os;  // without the selection block before it
    m->write_plot(0, os);
    EXPECT_EQ(os.str(),
              "_plot_QTL\n"
              "_critical_value 7.89\n"
              "_interval 1 1 2 ;\n"
              "_distance 0.00 1.50 0.00 ;\n"
              "0.12 10.00 3.46 ;\n"
              "\n");
}

TEST_F(FormatTest, AllPeaksBlock) {
    mapping_options o;
    o.max_decimal = 3;  // F column of the header: 3 + 8
    m->set_options(o);
    trait_result r;
    r.profile.interval = {1, 1, 2};
    r.profile.pos = {0, 4, 0};
    r.profile.F = {2.5, 7.25, 3};
    r.critical.F = 6.5;
    // The fifth value matches the peak's entry in the profile, counted from 0: entry 1 has F 7.25,
    // entry 2 has F 3. The second peak is listed although 3 is below the critical value 6.5, and
    // its position is 10.0 because interval 2 starts there.
    r.all_peaks = {locus{1, 4, 0, 0, 1, {}}, locus{2, 0, 0, 0, 2, {}}};
    m->set_result(0, r);
    m->format_all_peaks();
    EXPECT_EQ(m->get_all_peaks_text(0),
              "_all_peaks_1D\n"
              "_critical_value 6.50\n"
              "QTL       interval       position    F          \n"
              "1-1       C1M01-C1M02    4.0         7.25      \n"
              "1-2       C1M02-C1M03    10.0        3.00      \n"
              "\n");

    r.all_peaks.clear();  // a trait without peaks writes nothing, not even the label
    // The same object still holds the text of the first call, so the empty result also shows that
    // formatting again replaces old text.
    m->set_result(0, r);
    m->format_all_peaks();
    EXPECT_EQ(m->get_all_peaks_text(0), "");
}

}  // namespace
