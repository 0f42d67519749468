// The drawings: QTL marks, interval bars, curve pieces and pair marks sit
// where the map puts the loci of the result file. The fixture map has three
// chromosomes of 50 cM (six markers 10 cM apart), so chromosome c (from 1)
// starts at 50 (c - 1) cM on the genome axis of 150 cM; expected positions
// below are worked out from that by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "input/data.h"
#include "input/map_reader.h"
#include "tools/plot/genome_axis.h"
#include "tools/plot/heat_specs.h"
#include "tools/plot/heatmap_plot.h"
#include "tools/plot/label_layout.h"
#include "tools/plot/linear_scale.h"
#include "tools/plot/map_check.h"
#include "tools/plot/plot_cli.h"
#include "tools/plot/profile_plot.h"
#include "tools/plot/result_reader.h"
#include "tools/plot/selection_plot.h"
#include "tools/plot/svg_writer.h"
#include "tools/plot/tests/plot_test_support.h"

using plot_test::elements;
using plot_test::fixture;
using plot_test::num;

namespace {

// Coordinates in the files have 2 decimals.
constexpr double px_tolerance = 0.006;

struct area {
    double x, y, w, h;
    double x_len, y_len;  // cM shown along x and y
    // Page x of genome position g (cM).
    double at_x(double g) const { return x + g / x_len * w; }
    // Page y of genome position g on an upward genome axis.
    double at_y(double g) const { return y + h - g / y_len * h; }
};

// The plot area, which must show x_len cM along x (and y_len along y for a
// heat map; 0 for a plot with a value axis).
area plot_area(const std::string& svg, double x_len = 150, double y_len = 0) {
    const auto a = elements(svg, "rect", "plot-area");
    EXPECT_EQ(a.size(), 1u);
    if (a.empty()) return {0, 0, 1, 1, 1, 1};
    EXPECT_EQ(a[0].at("data-x-min"), "0");
    EXPECT_EQ(num(a[0], "data-x-max"), x_len);
    if (y_len > 0) {
        EXPECT_EQ(a[0].at("data-y-min"), "0");
        EXPECT_EQ(num(a[0], "data-y-max"), y_len);
    } else {
        EXPECT_EQ(a[0].count("data-y-max"), 0u);
    }
    return {num(a[0], "x"), num(a[0], "y"), num(a[0], "width"), num(a[0], "height"), x_len, y_len};
}

class Drawing : public ::testing::Test {
protected:
    void SetUp() override { read_map(fixture("map.txt"), map_); }
    data map_;
};

}  // namespace

TEST_F(Drawing, GenomeAxisLaysChromosomesEndToEnd) {
    const genome_axis axis(map_);
    ASSERT_EQ(axis.chr_num(), 3);
    EXPECT_EQ(axis.chr_name(2), "Ch3");
    EXPECT_DOUBLE_EQ(axis.total_length(), 150);
    EXPECT_DOUBLE_EQ(axis.chr_offset(2), 100);
    // Interval 9: chromosome 2, markers 3 and 4 (20 to 30 cM).
    EXPECT_TRUE(axis.has_interval(9));
    EXPECT_EQ(axis.chr_of(9), 1);
    EXPECT_EQ(axis.interval_on_chr(9), 2);
    EXPECT_DOUBLE_EQ(axis.at_interval(9, 4), 74);
    // The last marker of a chromosome starts no interval.
    EXPECT_FALSE(axis.has_interval(6));
    EXPECT_FALSE(axis.has_interval(18));
    EXPECT_FALSE(axis.has_interval(0));
    EXPECT_TRUE(axis.has_locus(3, 5));
    EXPECT_FALSE(axis.has_locus(3, 6));
    EXPECT_FALSE(axis.has_locus(4, 1));

    // Chromosomes 1 and 3 alone: chromosome 3 follows chromosome 1.
    const genome_axis part = axis.only({true, false, true});
    EXPECT_DOUBLE_EQ(part.total_length(), 100);
    EXPECT_DOUBLE_EQ(part.at_chr(2, 5), 55);
    EXPECT_DOUBLE_EQ(part.at_interval(14, 1), 61);  // chromosome 3, markers 2-3
    EXPECT_FALSE(part.same_as(axis));
    EXPECT_TRUE(axis.only({true, true, true}).same_as(axis));
}

// Every QTL of the effect table is one mark at its position, with its support
// interval, in the results of all four analyses.
TEST_F(Drawing, QtlMarksSitAtTheEffectTablePositions) {
    struct qtl {
        const char* label;
        double genome_pos, lower, upper;  // genome cM
        const char* position;             // as in the table
    };
    struct file_case {
        const char* file;
        std::vector<qtl> qtls;
    };
    const std::vector<file_case> cases = {
        {"single.txt", {{"1-3", 24, 20, 28, "24.0"}}},
        {"environments.txt", {{"1-3", 26, 22, 28, "26.0"}, {"3-5", 148, 140, 148, "48.0"}}},
        {"epistasis.txt", {{"1-3", 24, 20, 28, "24.0"}}},
        {"epistasis_environments.txt", {{"1-3", 24, 20, 28, "24.0"}}},
    };
    const genome_axis axis(map_);
    for (const file_case& c : cases) {
        const result_file r = ResultReader::read_result_file(fixture(c.file));
        MapCheck::check_against_map(r, axis, "map.txt");
        const std::string svg = ProfilePlot::render(r.traits[0], axis);
        const area a = plot_area(svg);
        const auto groups = elements(svg, "g", "qtl");
        const auto lines = elements(svg, "line", "qtl-position");
        const auto bands = elements(svg, "rect", "qtl-support");
        ASSERT_EQ(groups.size(), c.qtls.size()) << c.file;
        ASSERT_EQ(lines.size(), c.qtls.size()) << c.file;
        ASSERT_EQ(bands.size(), c.qtls.size()) << c.file;
        for (std::size_t i = 0; i < c.qtls.size(); ++i) {
            const qtl& q = c.qtls[i];
            EXPECT_EQ(groups[i].at("data-label"), q.label) << c.file;
            EXPECT_EQ(groups[i].at("data-position"), q.position) << c.file;
            EXPECT_NEAR(num(lines[i], "x1"), a.at_x(q.genome_pos), px_tolerance) << c.file << " " << q.label;
            EXPECT_NEAR(num(lines[i], "x2"), a.at_x(q.genome_pos), px_tolerance) << c.file;
            EXPECT_NEAR(num(bands[i], "x"), a.at_x(q.lower), px_tolerance) << c.file;
            EXPECT_NEAR(num(bands[i], "x") + num(bands[i], "width"), a.at_x(q.upper), 2 * px_tolerance) << c.file;
        }
        // The label is drawn as text too.
        EXPECT_NE(svg.find(">" + std::string(c.qtls[0].label) + "</text>"), std::string::npos) << c.file;
    }
}

TEST_F(Drawing, ProfileIsOneCurvePerChromosomeAtTheScanPositions) {
    const genome_axis axis(map_);
    const result_file r = ResultReader::read_result_file(fixture("single.txt"));
    const std::string svg = ProfilePlot::render(r.traits[0], axis);
    const area a = plot_area(svg);
    const std::size_t begin = svg.find("<g class=\"profile\">");
    ASSERT_NE(begin, std::string::npos);
    const std::string profile = svg.substr(begin, svg.find("</g>", begin) - begin);
    std::vector<std::vector<double>> xs;
    for (std::size_t p = profile.find("<polyline "); p != std::string::npos; p = profile.find("<polyline ", p + 1)) {
        const auto a = plot_test::attributes_of(profile.substr(p, profile.find('>', p) - p));
        std::vector<double> x;
        std::istringstream pts(a.at("points"));
        std::string pt;
        while (pts >> pt) x.push_back(std::strtod(pt.c_str(), nullptr));
        xs.push_back(x);
    }
    ASSERT_EQ(xs.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        // 5 intervals of 10 cM, scanned at 0, 2, ..., 8 cM from their left marker.
        ASSERT_EQ(xs[c].size(), 25u);
        EXPECT_NEAR(xs[c].front(), a.at_x(50.0 * c), px_tolerance);
        EXPECT_NEAR(xs[c].back(), a.at_x(50.0 * c + 48), px_tolerance);
    }
    const auto crit = elements(svg, "g", "critical");
    ASSERT_EQ(crit.size(), 1u);
    EXPECT_EQ(crit[0].at("data-value"), "3.66");
    EXPECT_NE(svg.find("Trait 1 (T1): F profile of the genome scan"), std::string::npos);
}

TEST_F(Drawing, SelectionBarsCoverTheirIntervals) {
    const genome_axis axis(map_);
    const result_file r = ResultReader::read_result_file(fixture("single.txt"));
    const std::string svg = SelectionPlot::render(r.traits[0], axis);
    const area a = plot_area(svg);
    const auto bars = elements(svg, "rect", "interval");
    ASSERT_EQ(bars.size(), 15u);
    int selected = 0;
    for (const auto& b : bars) {
        if (b.count("data-selected")) {
            ++selected;
            // Interval 3: chromosome 1, 20 to 30 cM; F 24.33.
            EXPECT_EQ(b.at("data-interval"), "3");
            EXPECT_EQ(b.at("data-F"), "24.33");
            EXPECT_NEAR(num(b, "x"), a.at_x(20), px_tolerance);
            EXPECT_NEAR(num(b, "x") + num(b, "width"), a.at_x(30), 2 * px_tolerance);
        }
    }
    EXPECT_EQ(selected, 1);
    // Interval 13 is the first of chromosome 3 (100 to 110 cM).
    EXPECT_EQ(bars[10].at("data-interval"), "13");
    EXPECT_NEAR(num(bars[10], "x"), a.at_x(100), px_tolerance);
    // Taller bars for larger F: interval 3 (24.33) above interval 1 (14.06).
    EXPECT_LT(num(bars[2], "y"), num(bars[0], "y"));
}

// The 2D heat map shows the whole genome on both axes; the pair 2-3 x 3-4
// sits at its two genome positions.
TEST_F(Drawing, EpistaticPairsSitOnTheHeatMapAtTheirTwoPositions) {
    const genome_axis axis(map_);
    for (const char* file : {"epistasis.txt", "epistasis_environments.txt"}) {
        const result_file r = ResultReader::read_result_file(fixture(file));
        const std::string svg = HeatmapPlot::render(HeatSpec::epistasis(r.traits[0], axis));
        const area a = plot_area(svg, 150, 150);
        const auto pairs = elements(svg, "g", "pair");
        const auto points = elements(svg, "circle", "pair-position");
        ASSERT_EQ(pairs.size(), 1u) << file;
        ASSERT_EQ(points.size(), 1u) << file;
        EXPECT_EQ(pairs[0].at("data-label-i"), "2-3");
        EXPECT_EQ(pairs[0].at("data-position-i"), "20.0");
        EXPECT_EQ(pairs[0].at("data-label-j"), "3-4");
        EXPECT_EQ(pairs[0].at("data-position-j"), "32.0");
        EXPECT_EQ(pairs[0].count("data-outside-scan"), 0u) << file;
        // 2-3 at 20.0 cM of chromosome 2 (genome 70) and 3-4 at 32.0 cM of
        // chromosome 3 (genome 132).
        EXPECT_NEAR(num(points[0], "cx"), a.at_x(70), px_tolerance) << file;
        EXPECT_NEAR(num(points[0], "cy"), a.at_y(132), px_tolerance) << file;
        for (const char* chr : {">Ch1</text>", ">Ch2</text>", ">Ch3</text>"})
            EXPECT_NE(svg.find(chr), std::string::npos) << chr;
        EXPECT_EQ(svg.find("outside the scanned area"), std::string::npos) << file;
    }
}

// A pair away from every scanned cell came from the search among the QTL
// pairs: it is a square mark, and a note under the picture says so.
TEST_F(Drawing, PairOutsideTheScanIsASquareWithANote) {
    const genome_axis axis(map_);
    result_file r = ResultReader::read_result_file(fixture("epistasis.txt"));
    locus_head& first = r.traits[0].epistasis_effects.rows[0].loci[0];
    first.chr = 1;  // chromosome 1 was not scanned
    first.label = "1-2";
    first.position = first.lower = first.upper = 15;
    const heat_spec s = HeatSpec::epistasis(r.traits[0], axis);
    ASSERT_EQ(s.marks.size(), 1u);
    EXPECT_TRUE(s.marks[0].square);
    EXPECT_EQ(s.note, "Square: 1-2 x 3-4 lies outside the scanned area; found by the search among the pairs of QTLs.");
    const std::string svg = HeatmapPlot::render(s);
    const auto pairs = elements(svg, "g", "pair");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].at("data-outside-scan"), "1");
    EXPECT_EQ(elements(svg, "rect", "pair-position").size(), 1u);
    EXPECT_NE(svg.find(">" + s.note + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">pair found among the QTL pairs</text>"), std::string::npos);
}

// The legend samples of the heat map are the marks themselves: the same
// dashed box outline and the same red circle.
TEST_F(Drawing, HeatMapLegendShowsTheMarkAsDrawn) {
    const genome_axis axis(map_);
    const result_file r = ResultReader::read_result_file(fixture("epistasis.txt"));
    const std::string svg = HeatmapPlot::render(HeatSpec::epistasis(r.traits[0], axis));
    const std::size_t pairs = svg.find("<g class=\"pair\"");
    const std::size_t legend = svg.find("<g class=\"legend\">");
    ASSERT_NE(pairs, std::string::npos);
    ASSERT_NE(legend, std::string::npos);
    const std::string ring = "r=\"6\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"2\"/>";
    const std::string dashed = "fill=\"none\" stroke=\"#111111\" stroke-width=\"1.3\" stroke-dasharray=\"4 3\"/>";
    const std::string mark = svg.substr(pairs, svg.find("</g>", pairs) - pairs);
    const std::string sample = svg.substr(legend, svg.find("</g>", legend) - legend);
    EXPECT_NE(mark.find(ring), std::string::npos);
    EXPECT_NE(mark.find(dashed), std::string::npos);
    EXPECT_NE(sample.find(ring), std::string::npos) << sample;
    EXPECT_NE(sample.find(dashed), std::string::npos) << sample;
}

TEST_F(Drawing, HeatMapCellsCoverTheScannedRegionOnly) {
    const genome_axis axis(map_);
    const result_file r = ResultReader::read_result_file(fixture("epistasis.txt"));
    const heat_spec s = HeatSpec::epistasis(r.traits[0], axis);
    EXPECT_TRUE(s.x_axis.same_as(axis));
    EXPECT_TRUE(s.y_axis.same_as(axis));
    // 15 x 20 grid, every cell tested in this file.
    ASSERT_EQ(s.cells.size(), 300u);
    // Rows: intervals 8 to 10 (chromosome 2, 10 to 40 cM, genome 60 to 90),
    // each position covering 2 cM up to the next; columns: intervals 14 to 17
    // (chromosome 3, 10 to 50 cM, genome 110 to 150).
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const heat_cell& c : s.cells) {
        x0 = std::min(x0, c.x0);
        x1 = std::max(x1, c.x1);
        y0 = std::min(y0, c.y0);
        y1 = std::max(y1, c.y1);
        EXPECT_NEAR(c.x1 - c.x0, 2, 1e-9);
        EXPECT_NEAR(c.y1 - c.y0, 2, 1e-9);
    }
    EXPECT_DOUBLE_EQ(x0, 60);
    EXPECT_DOUBLE_EQ(x1, 90);
    EXPECT_DOUBLE_EQ(y0, 110);
    EXPECT_DOUBLE_EQ(y1, 150);
    EXPECT_DOUBLE_EQ(s.cells[20 + 5].F, 12.1196);  // row 1, column 5

    // With chromosomes 2 and 3 alone, the same cells start at 10 and 60.
    const heat_spec part = HeatSpec::epistasis(r.traits[0], axis.only({false, true, true}));
    ASSERT_EQ(part.cells.size(), 300u);
    EXPECT_DOUBLE_EQ(part.cells[0].x0, 10);
    EXPECT_DOUBLE_EQ(part.cells[0].y0, 60);
    // Without chromosome 3 neither the cells nor the pair remain.
    const heat_spec none = HeatSpec::epistasis(r.traits[0], axis.only({true, true, false}));
    EXPECT_TRUE(none.cells.empty());
    EXPECT_TRUE(none.marks.empty());
}

TEST_F(Drawing, SelectedIntervalPairIsBoxedOverBothIntervals) {
    const genome_axis axis(map_);
    const result_file r = ResultReader::read_result_file(fixture("epistasis.txt"));
    const std::string svg = HeatmapPlot::render(HeatSpec::interval_pairs(r.traits[0], axis));
    const area a = plot_area(svg, 150, 150);
    const auto pairs = elements(svg, "g", "pair");
    const auto points = elements(svg, "circle", "pair-position");
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].at("data-interval-i"), "9");
    EXPECT_EQ(pairs[0].at("data-interval-j"), "16");
    // Interval 9: 70 to 80 cM on the genome; interval 16: 130 to 140 cM.
    EXPECT_NEAR(num(points[0], "cx"), a.at_x(75), px_tolerance);
    EXPECT_NEAR(num(points[0], "cy"), a.at_y(135), px_tolerance);
    // Upper triangle only: 15 x 14 / 2 pairs less those with F 0.
    const heat_spec s = HeatSpec::interval_pairs(r.traits[0], axis);
    EXPECT_LE(s.cells.size(), 105u);
    for (const heat_cell& c : s.cells) EXPECT_LT(c.x0, c.y0);
}

TEST(MapCheck, ResultsFromAnotherMapAreRefused) {
    const std::string dir = plot_test::scratch("map-check");
    struct map_case {
        const char* what;
        std::string map;
        std::string message;
    };
    auto map_text = [](int chromosomes, double spacing) {
        std::string s = "_Chromosomes " + std::to_string(chromosomes) + "\n_MarkerNumbers";
        for (int c = 0; c < chromosomes; ++c) s += " 6";
        s += "\n*MapBegin*\nMarker";
        for (int c = 0; c < chromosomes; ++c) s += " Ch" + std::to_string(c + 1);
        s += "\n";
        for (int k = 0; k < 6; ++k) {
            s += std::to_string(k + 1);
            for (int c = 0; c < chromosomes; ++c) s += " " + svg_writer::num(k == 0 ? 0 : spacing);
            s += "\n";
        }
        return s + "*MapEnd*\n";
    };
    const std::vector<map_case> cases = {
        {"two chromosomes", map_text(2, 10),
         "trait 1, _selected_interval: interval 13 is not a marker interval of the map (12 markers on 2 "
         "chromosomes)."},
        {"5 cM spacing", map_text(3, 5),
         "trait 1, _plot_QTL: position 6.00 cM lies outside interval 1 (5.00 cM long)."},
    };
    const result_file r = ResultReader::read_result_file(fixture("single.txt"));
    for (const map_case& c : cases) {
        plot_test::write_file(dir + "/map.txt", c.map);
        data map;
        read_map(dir + "/map.txt", map);
        const genome_axis axis(map);
        try {
            MapCheck::check_against_map(r, axis, "other.txt");
            ADD_FAILURE() << c.what << ": no message";
        } catch (const std::string& m) {
            EXPECT_EQ(m, "The result file \"" + fixture("single.txt") +
                             "\" does not fit the map file \"other.txt\": " + c.message)
                << c.what;
        }
    }
    // A QTL row whose interval or position the map lacks.
    data map;
    read_map(fixture("map.txt"), map);
    const genome_axis axis(map);
    result_file bad = r;
    bad.traits[0].qtl_effects.rows[0].loci[0].label = "1-6";
    bad.traits[0].qtl_effects.rows[0].loci[0].interval_on_chr = 6;
    EXPECT_THROW(MapCheck::check_against_map(bad, axis, "m"), std::string);
    bad = r;
    bad.traits[0].qtl_effects.rows[0].loci[0].position = 31.0;  // interval 1-3 is 20 to 30 cM
    try {
        MapCheck::check_against_map(bad, axis, "m");
        ADD_FAILURE() << "no message";
    } catch (const std::string& m) {
        EXPECT_NE(m.find("position 31.00 cM of 1-3 lies outside that interval (20.00 to 30.00 cM) (line 25)"),
                  std::string::npos)
            << m;
    }
}

TEST(SvgPieces, NumbersTextsTicksAndNames) {
    struct num_case {
        double v;
        const char* text;
    };
    for (const num_case& c : std::vector<num_case>{{3, "3"},
                                                   {12.5, "12.5"},
                                                   {0.126, "0.13"},
                                                   {-0.001, "0"},
                                                   {-2.25, "-2.25"},
                                                   {1e300, "1000000000"},
                                                   {-1e300 * 1e300, "0"}})
        EXPECT_EQ(svg_writer::num(c.v), c.text) << c.v;
    EXPECT_EQ(svg_writer::escape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(svg_writer::escape(std::string("x\x01y\xc3")), "x?y?");

    struct step_case {
        double min_step, step;
    };
    for (const step_case& c : std::vector<step_case>{{0.3, 0.5}, {7, 10}, {1, 1}, {0.011, 0.02}, {21, 50}})
        EXPECT_DOUBLE_EQ(linear_scale::nice_step(c.min_step), c.step) << c.min_step;
    EXPECT_EQ(linear_scale::ticks(0, 50, 20), std::vector<double>({0, 20, 40}));
    EXPECT_EQ(linear_scale::ticks(0, 40, 20), std::vector<double>({0, 20, 40}));
    EXPECT_EQ(linear_scale::label(2.5, 0.5), "2.5");
    EXPECT_EQ(linear_scale::label(-0.0001, 1), "0");
    EXPECT_EQ(linear_scale::label(40, 20), "40");
    EXPECT_DOUBLE_EQ(linear_scale::nice_top(26.95, 6), 30);
    EXPECT_DOUBLE_EQ(linear_scale::nice_top(0, 6), 1);

    EXPECT_EQ(PlotCli::file_stem(3, "seed/weight 2"), "trait3_seed_weight_2");
    EXPECT_EQ(PlotCli::file_stem(1, "T1.a-b_c"), "trait1_T1.a-b_c");
    EXPECT_EQ(HeatmapPlot::colour_at(0), "#23306e");
    EXPECT_EQ(HeatmapPlot::colour_at(1), "#fde725");
    EXPECT_EQ(HeatmapPlot::colour_at(2), "#fde725");
}

// The overlap check of the program tests finds a label on a curve, on a band
// and on another label, and passes a label beside them.
TEST(LabelCheck, FindsLabelsOnDrawnElements) {
    const std::string head = "<svg>\n";
    const std::string curve = "<polyline class=\"profile-line\" points=\"0,100 200,100\" stroke=\"#000000\"/>\n";
    const std::string band = "<rect class=\"qtl-support\" x=\"300\" y=\"0\" width=\"20\" height=\"200\"/>\n";
    auto label = [](double x, double y, const char* t) {
        return "<text class=\"label\" x=\"" + svg_writer::num(x) + "\" y=\"" + svg_writer::num(y) +
               "\" font-size=\"12\" text-anchor=\"start\">" + t + "</text>\n";
    };
    EXPECT_TRUE(plot_test::label_collisions(head + curve + band + label(10, 90, "clear")).empty());
    EXPECT_EQ(plot_test::label_collisions(head + curve + label(10, 104, "on it")).size(), 1u);
    EXPECT_EQ(plot_test::label_collisions(head + band + label(290, 50, "on it")).size(), 1u);
    EXPECT_EQ(plot_test::label_collisions(head + label(10, 50, "one") + label(20, 52, "two")).size(), 1u);
}

// Laid out in a clear place: the estimated box of a label holds its ink as
// cairo measures it, for the texts the plots write.
TEST(LabelCheck, EstimatedBoxesHoldTheInk) {
    for (const char* text : {"critical F 12.34", "1-4 x 2-6", "10-12 x 11-3", "WWW mmm", "Ch1 0.5"}) {
        for (bool bold : {false, true}) {
            const page_box b = label_layout::text_box(100, 100, text, 12, "start", bold, 0);
            const CairoOutput::text_ink ink = CairoOutput::measure(text, 12, bold);
            EXPECT_LE(b.x0, 100 + ink.x_bearing) << text;
            EXPECT_GE(b.x1, 100 + ink.x_bearing + ink.width) << text << (bold ? " bold" : "");
            EXPECT_LE(b.y0, 100 + ink.y_bearing) << text;
            EXPECT_GE(b.y1, 100 + ink.y_bearing + ink.height) << text;
        }
    }
}

namespace {

// A map of 10 chromosomes of 21 markers 5 cM apart (200 intervals), and a
// trait whose interaction block tests every pair of them, with F values that
// change from cell to cell.
struct big_pairs {
    data map;
    trait_result trait;
    big_pairs() {
        const std::string dir = plot_test::scratch("big-pairs");
        std::string s = "_Chromosomes 10\n_MarkerNumbers";
        for (int c = 0; c < 10; ++c) s += " 21";
        s += "\n*MapBegin*\nMarker";
        for (int c = 0; c < 10; ++c) s += " Chr" + std::to_string(c + 1);
        s += "\n";
        for (int k = 0; k < 21; ++k) {
            s += "M" + std::to_string(k + 1);
            for (int c = 0; c < 10; ++c) s += k == 0 ? " 0" : " 5";
            s += "\n";
        }
        plot_test::write_file(dir + "/map.txt", s + "*MapEnd*\n");
        read_map(dir + "/map.txt", map);
        trait.number = 1;
        trait.name = "T1";
        trait.selection.present = true;
        for (int g = 1; g <= 210; ++g)
            if (g % 21 != 0) trait.selection.intervals.push_back(g);
        trait.selection.F.assign(200, 1.0);
        interaction_block& p = trait.interaction;
        p.present = true;
        p.critical = 9;
        p.pair_i = {3, 50};
        p.pair_j = {100, 190};
        p.F.assign(200, std::vector<double>(200, 0.0));
        for (int j = 0; j < 200; ++j)
            for (int k = j + 1; k < 200; ++k) p.F[j][k] = 0.5 + ((j * 7 + k * 13) % 41) * 0.37;
    }
};

// The texts of the tick labels of the genome axis along x.
std::vector<std::string> x_tick_labels(const std::string& svg) {
    std::vector<std::string> out;
    const std::size_t begin = svg.find("<g class=\"genome-axis-x\">");
    const std::string axis = svg.substr(begin, svg.find("</g>", begin) - begin);
    for (std::size_t p = axis.find("font-size=\"12\""); p != std::string::npos;
         p = axis.find("font-size=\"12\"", p + 1)) {
        const std::size_t a = axis.find('>', p) + 1;
        out.push_back(axis.substr(a, axis.find('<', a) - a));
    }
    return out;
}

}  // namespace

// A 200 x 200 interval-pair map: one embedded image instead of an element
// per cell keeps the file small, and every one of the ten chromosomes gets
// position labels besides its 0.
TEST(HeatMap, TwoHundredIntervalsStaySmallAndLabelled) {
    const big_pairs b;
    const genome_axis axis(b.map);
    const std::string svg = HeatmapPlot::render(HeatSpec::interval_pairs(b.trait, axis));
    EXPECT_LT(svg.size(), 200u * 1024);
    EXPECT_EQ(svg.find("<rect class=\"cell"), std::string::npos);
    EXPECT_EQ(elements(svg, "image", "cells").size(), 1u);
    const std::vector<std::string> ticks = x_tick_labels(svg);
    // 0 and 50 on each chromosome, 100 at the end of the last.
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "0"), 10);
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "50"), 10);
    EXPECT_EQ(std::count(ticks.begin(), ticks.end(), "100"), 1);
    EXPECT_EQ(elements(svg, "g", "pair").size(), 2u);
    for (const std::string& hit : plot_test::label_collisions(svg)) ADD_FAILURE() << hit;
}

// Without titles a picture loses the two title lines and the room they took.
TEST_F(Drawing, NoTitleLeavesOutTheTitleLines) {
    const genome_axis axis(map_);
    const result_file r = ResultReader::read_result_file(fixture("epistasis.txt"));
    plot_style bare;
    bare.titles = false;
    struct kind_case {
        const char* what;
        std::string with, without;
    };
    const std::vector<kind_case> cases = {
        {"profile", ProfilePlot::render(r.traits[0], axis), ProfilePlot::render(r.traits[0], axis, bare)},
        {"selection", SelectionPlot::render(r.traits[0], axis), SelectionPlot::render(r.traits[0], axis, bare)},
        {"heat map", HeatmapPlot::render(HeatSpec::epistasis(r.traits[0], axis)),
         HeatmapPlot::render(HeatSpec::epistasis(r.traits[0], axis), bare)},
    };
    for (const kind_case& c : cases) {
        EXPECT_NE(c.with.find("fill=\"#111111\">Trait 1 (T1): "), std::string::npos) << c.what;
        EXPECT_EQ(c.without.find("fill=\"#111111\">Trait 1 (T1): "), std::string::npos) << c.what;
        const auto h = [](const std::string& svg) {
            return std::strtod(svg.substr(svg.find("height=\"") + 8).c_str(), nullptr);
        };
        EXPECT_DOUBLE_EQ(h(c.with) - h(c.without), AxisFunc::title_room) << c.what;
        const auto a = elements(c.with, "rect", "plot-area"), b = elements(c.without, "rect", "plot-area");
        EXPECT_DOUBLE_EQ(num(a[0], "y") - num(b[0], "y"), AxisFunc::title_room) << c.what;
    }
}
