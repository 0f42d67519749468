// The programs from the outside: harrowvine-plot on the result files of the
// four analyses (well-formed SVG that renders, the same bytes every run),
// its messages and exit statuses, and the whole route from an example data
// set to pictures. (harrowvine-seed's own options are tested in tests/driver,
// the manual pages and what `cmake --install` puts in place in tests/project.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "tests/support/text_lines.h"
#include "tools/plot/tests/plot_test_support.h"

using plot_test::fixture;
using plot_test::read_file;
using plot_test::run_program;
using plot_test::scratch;

namespace {

// Both paths come from macros that the build must define. They end up inside command lines, so
// each use below passes them through quoted() first.
const std::string plot_program = PLOT_PROGRAM;
const std::string seed_program = SEED_PROGRAM;

using plot_test::quoted;

// A number as the PDF writer prints page sizes: at most 2 decimals, no
// trailing zeros.
std::string svg_num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    // "%.2f" puts a decimal point into every finite number, so the stripping of zeros stops there
    // and the zeros of the whole part stay: 390 becomes "390.00", then "390.", then "390", while
    // 412.5 becomes "412.5".
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

using hv_test::split_lines;

}  // namespace

// Every picture of every fixture: the files expected for the blocks present,
// each well-formed XML that renders.
TEST(PlotProgram, DrawsEveryBlockOfTheFourAnalyses) {
    struct file_case {
        const char* file;
        // In the order in which the program prints them, since the printed list is compared as a
        // whole.
        std::vector<std::string> pictures;
    };
    // The lists differ by trait as well as by file: trait 2 gets no environments picture in any
    // case, and no epistasis picture even where it has a pairs picture.
    const std::vector<file_case> cases = {
        {"single.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait2_T2_profile.svg", "trait2_T2_selection.svg"}},
        {"environments.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_environments.svg", "trait2_T2_profile.svg",
          "trait2_T2_selection.svg"}},
        {"epistasis.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_pairs.svg", "trait1_T1_epistasis.svg",
          "trait2_T2_profile.svg", "trait2_T2_selection.svg", "trait2_T2_pairs.svg"}},
        {"epistasis_environments.txt",
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_pairs.svg", "trait1_T1_epistasis.svg",
          "trait1_T1_environments.svg", "trait2_T2_profile.svg", "trait2_T2_selection.svg", "trait2_T2_pairs.svg"}},
    };
    // Both tools are optional. Their checks are left out when they are not installed, and the test
    // is then marked as skipped at its end.
    const bool xmllint = plot_test::have_program("xmllint");
    const bool rsvg = plot_test::have_program("rsvg-convert");
    for (const file_case& c : cases) {
        // A folder for each fixture, because the picture names repeat from case to case: a picture
        // left by one case must not stand in for one that another case failed to write.
        const std::string dir = scratch(std::string("draw-") + c.file);
        const auto r = run_program(dir, quoted(plot_program) + " --overlay " + quoted(fixture("map.txt")) + " " +
                                            quoted(fixture(c.file)) + " pictures");
        // Fatal, because everything after it reads what this run wrote. An empty standard error is
        // checked as well, so a warning on a good file also fails the test.
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.file;
        std::vector<std::string> expected;
        for (const std::string& p : c.pictures) expected.push_back("pictures/" + p);
        // The overlay covers the traits together, so there is one for each run, and it is printed
        // after the pictures of the single traits.
        expected.push_back("pictures/overlay_profile.svg");
        // Comparing the whole list also catches an extra picture, a repeated one or a changed
        // order, which looking for the files alone would not.
        EXPECT_EQ(split_lines(r.out), expected) << c.file;
        std::vector<std::string> pictures = c.pictures;
        pictures.push_back("overlay_profile.svg");
        for (const std::string& p : pictures) {
            const std::string svg = dir + "/pictures/" + p;
            ASSERT_TRUE(plot_test::fs::exists(svg)) << svg;
            // Each collision is added as a failure of its own without ending the test, so one run
            // reports all of them for all pictures.
            for (const std::string& hit : plot_test::label_collisions(read_file(svg)))
                ADD_FAILURE() << svg << ": " << hit;
            if (xmllint) {
                EXPECT_EQ(run_program(dir, "xmllint --noout " + quoted(svg)).status, 0) << svg;
            }
            if (rsvg) {
                // Each picture overwrites the same out.png. The exit status therefore has to be
                // checked together with the size, as an older file may still lie there.
                const auto png = run_program(dir, "rsvg-convert -o out.png " + quoted(svg));
                EXPECT_EQ(png.status, 0) << svg << ": " << png.err;
                EXPECT_GT(plot_test::fs::file_size(dir + "/out.png"), 1000u) << svg;
            }
        }
    }
    // This comes last so that the files, the printed lists and the label collisions are checked
    // even without the tools. A failure recorded earlier still counts as a failure and is not
    // hidden by the skip.
    if (!xmllint || !rsvg)
        GTEST_SKIP() << "files written, but not checked: xmllint (libxml2-utils) or rsvg-convert (librsvg2-bin) "
                        "is not installed";
}

namespace {

// Reads the four bytes from `at`, the highest first; the caller makes sure that they exist. The
// bytes 00 00 06 B7 give 6 * 256 + 183 = 1719.
std::uint32_t big_endian_at(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    // The cast to unsigned char matters where char is signed: the byte B7 would otherwise be
    // widened to a negative number, and its set upper bits would overwrite the bytes already read.
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(s[at + k]);
    return v;
}

}  // namespace

// PDF and PNG of every picture kind, painted in the program: a PDF page of
// the drawing's size (0.75 pt a unit) with its text as text in an embedded
// font, a PNG of the drawing's size at the chosen resolution that says so.
TEST(PlotProgram, PdfAndPngOfEveryPictureKind) {
    struct size_case {
        const char* picture;
        double width, height;  // drawing units
    };
    // Only pictures of a fixed size are listed. They are written for both fixtures because
    // --traits 1 and --overlay are given in each run.
    const std::vector<size_case> sizes = {{"trait1_T1_profile", 1100, 520},
                                          {"trait1_T1_selection", 1100, 500},
                                          {"trait1_T1_pairs", 900, 820},
                                          {"trait1_T1_epistasis", 900, 820},
                                          {"overlay_profile", 1100, 520}};
    for (const char* file : {"epistasis.txt", "epistasis_environments.txt"}) {
        const std::string dir = scratch(std::string("formats-") + file);
        const std::string args = "--overlay --traits 1 " + quoted(fixture("map.txt")) + " " + quoted(fixture(file));
        const auto pdf = run_program(dir, quoted(plot_program) + " --format pdf " + args + " pdf");
        ASSERT_EQ(pdf.status, 0) << pdf.err;
        // This run spells the option as --format=png and the next one as --format png, so both
        // forms are covered.
        const auto png = run_program(dir, quoted(plot_program) + " --format=png --dpi 150 " + args + " png");
        ASSERT_EQ(png.status, 0) << png.err;
        // No --dpi here: the files of this run are checked against 300 dots per inch below, which
        // pins down the default.
        const auto png300 = run_program(dir, quoted(plot_program) + " --format png " + args + " png300");
        ASSERT_EQ(png300.status, 0) << png300.err;
        EXPECT_EQ(split_lines(pdf.out).front(), "pdf/trait1_T1_profile.pdf");
        // The dot chart of the environments, whose height follows its rows.
        if (std::string(file) == "epistasis_environments.txt") {
            // rfind with start position 0 can match only at the very beginning, so this asks
            // whether the file starts with "%PDF-".
            EXPECT_EQ(read_file(dir + "/pdf/trait1_T1_environments.pdf").rfind("%PDF-", 0), 0u);
            // The first byte of a PNG file is not a letter, so the comparison starts at the
            // second.
            EXPECT_EQ(read_file(dir + "/png/trait1_T1_environments.png").substr(1, 3), "PNG");
        }
        for (const size_case& s : sizes) {
            const std::string p = read_file(dir + "/pdf/" + s.picture + ".pdf");
            EXPECT_EQ(p.rfind("%PDF-", 0), 0u) << s.picture;
            // A drawing unit is 1/96 inch and a point 1/72 inch, hence the factor 0.75: 1100 by
            // 520 units must appear as "/MediaBox [ 0 0 825 390 ]". The text is matched to the
            // blank, as the PDF writer sets it.
            EXPECT_NE(p.find("/MediaBox [ 0 0 " + svg_num(s.width * 0.75) + " " + svg_num(s.height * 0.75) + " ]"),
                      std::string::npos)
                << s.picture;
            EXPECT_NE(p.find("/FontFile"), std::string::npos) << s.picture << ": no embedded font";
            for (int dpi : {150, 300}) {
                const std::string n = read_file(dir + (dpi == 150 ? "/png/" : "/png300/") + s.picture + ".png");
                // The signature (8 bytes) and the header chunk (4 length, 4 type, 13 data, 4
                // checksum) make 33 bytes. Anything shorter has no room for the fixed offsets read
                // below, so the test stops here.
                ASSERT_GT(n.size(), 33u) << s.picture;
                EXPECT_EQ(n.substr(1, 3), "PNG") << s.picture;
                // The width follows the signature and the chunk's length and type, 8 + 4 + 4 = 16
                // bytes in, and the height comes 4 bytes later. Part pixels round up so that the
                // drawing's edge is not cut: 1100 units at 150 dpi are 1718.75, so 1719 pixels.
                EXPECT_EQ(big_endian_at(n, 16), static_cast<std::uint32_t>(std::ceil(s.width * dpi / 96))) << s.picture;
                EXPECT_EQ(big_endian_at(n, 20), static_cast<std::uint32_t>(std::ceil(s.height * dpi / 96)))
                    << s.picture;
                // pHYs right after the header: dots per metre, unit metre.
                EXPECT_EQ(n.substr(37, 4), "pHYs") << s.picture;
                // An inch is 0.0254 m, and the file stores whole dots per metre: 150 dpi is
                // 5905.5, rounded to 5906, and 300 dpi is 11811. The chunk starts at byte 33, so
                // its type is at 37 and its data at 41.
                EXPECT_EQ(big_endian_at(n, 41), static_cast<std::uint32_t>(std::lround(dpi / 0.0254))) << s.picture;
            }
        }
    }
}

// Wrong options: the message and the usage line, status 2; options that name
// what is not there: the message, status 255.
TEST(PlotProgram, BadOptionsGiveAMessage) {
    const std::string dir = scratch("bad-options");
    const std::string files = quoted(fixture("map.txt")) + " " + quoted(fixture("epistasis.txt"));
    struct option_case {
        std::string args;
        int status;
        std::string message;
    };
    // Some cases look valid at first sight: 3e2 would be 300 to a floating-point parser, and 300
    // itself is in range but refused without --format png. An empty list (--chr ,) is a usage
    // error with status 2, while a name that the files do not hold is found only after reading
    // them and gives 255.
    const std::vector<option_case> cases = {
        {"--format jpg " + files, 2, "harrowvine-plot: --format must be svg, pdf or png, not \"jpg\"\n"},
        {files + " --format", 2, "harrowvine-plot: option --format needs a value\n"},
        {"--format png --dpi 20 " + files, 2,
         "harrowvine-plot: --dpi must be a whole number from 30 to 1200, not \"20\"\n"},
        {"--format png --dpi 3e2 " + files, 2,
         "harrowvine-plot: --dpi must be a whole number from 30 to 1200, not \"3e2\"\n"},
        {"--format png --dpi 1201 " + files, 2,
         "harrowvine-plot: --dpi must be a whole number from 30 to 1200, not \"1201\"\n"},
        {"--dpi 300 " + files, 2, "harrowvine-plot: --dpi goes with --format png\n"},
        {"--no-title=1 " + files, 2, "harrowvine-plot: unknown option \"--no-title=1\"\n"},
        {"--chr , " + files, 2, "harrowvine-plot: --chr needs a list of chromosomes\n"},
        {"--chr Ch2,Ch9 " + files, 255, "harrowvine-plot: The map has no chromosome \"Ch9\" (--chr)!\n"},
        {"--chr 4 " + files, 255, "harrowvine-plot: The map has no chromosome \"4\" (--chr)!\n"},
        {"--traits T3 " + files, 255, "harrowvine-plot: The result file has no trait \"T3\" (--traits)!\n"},
    };
    for (const option_case& c : cases) {
        const auto r = run_program(dir, quoted(plot_program) + " " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        // The usage line follows only a wrong command line. When the options are well formed but
        // name an absent chromosome or trait, the message stands alone.
        const std::string expected =
            c.message + (c.status == 2 ? "Usage: harrowvine-plot [OPTIONS] MAP RESULT [OUTDIR]\n" : "");
        // Equality, not a search: nothing else may appear on standard error, before or after the
        // message.
        EXPECT_EQ(r.err, expected) << c.args;
    }
    // Chromosomes and traits by name or number, in any case: chromosome 3
    // only, trait 2 only.
    const auto r = run_program(dir, quoted(plot_program) + " --chr ch3 --traits 2 " + files + " part");
    ASSERT_EQ(r.status, 0) << r.err;
    // The exact list shows that trait 1 is left out altogether.
    EXPECT_EQ(split_lines(r.out),
              std::vector<std::string>(
                  {"part/trait2_T2_profile.svg", "part/trait2_T2_selection.svg", "part/trait2_T2_pairs.svg"}));
    const std::string profile = read_file(dir + "/part/trait2_T2_profile.svg");
    EXPECT_NE(profile.find(">Ch3</text>"), std::string::npos);
    // Finding Ch3 alone would not show that --chr took effect, so the label of a chromosome that
    // was not chosen must be absent too.
    EXPECT_EQ(profile.find(">Ch1</text>"), std::string::npos);
    EXPECT_NE(profile.find("data-x-max=\"50\""), std::string::npos);
}

TEST(PlotProgram, SameInputSameBytes) {
    const std::string dir = scratch("same-bytes");
    const std::string args = quoted(fixture("map.txt")) + " " + quoted(fixture("epistasis.txt"));
    // The two runs differ only in their output folder, so any difference between the files comes
    // from the program itself.
    ASSERT_EQ(run_program(dir, quoted(plot_program) + " " + args + " a").status, 0);
    ASSERT_EQ(run_program(dir, quoted(plot_program) + " " + args + " b").status, 0);
    for (const char* f :
         {"trait1_T1_profile.svg", "trait1_T1_selection.svg", "trait1_T1_pairs.svg", "trait1_T1_epistasis.svg"}) {
        const std::string a = read_file(dir + "/a/" + f);
        // Two empty texts would compare equal, so the comparison below means something only if
        // there is content.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_EQ(a, read_file(dir + "/b/" + f)) << f;
    }
    // PDF and PNG too; a PDF carries no creation time.
    for (const char* format : {"pdf", "png"}) {
        const std::string f = std::string(format);
        // --dpi is added for PNG alone, because the program refuses it with any other format.
        const std::string opt = " --traits 1 --format " + f + (f == "png" ? " --dpi 60 " : " ");
        ASSERT_EQ(run_program(dir, quoted(plot_program) + opt + args + " " + f + "1").status, 0);
        ASSERT_EQ(run_program(dir, quoted(plot_program) + opt + args + " " + f + "2").status, 0);
        // The names end in a dot so that the format can be appended both as the extension and,
        // with 1 or 2, as the folder: pdf1/trait1_T1_profile.pdf.
        for (const char* p : {"trait1_T1_profile.", "trait1_T1_epistasis."}) {
            const std::string a = read_file(dir + "/" + f + "1/" + p + f);
            EXPECT_FALSE(a.empty()) << p << f;
            EXPECT_EQ(a, read_file(dir + "/" + f + "2/" + p + f)) << p << f;
            // Comparing bytes could miss a time stamp when both runs fall within the same second,
            // so its entry is looked for directly.
            EXPECT_EQ(a.find("/CreationDate"), std::string::npos) << p << f;
        }
    }
    // Without OUTDIR the pictures go into the current folder.
    const auto r = run_program(dir, quoted(plot_program) + " " + args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(split_lines(r.out).front(), "./trait1_T1_profile.svg");
    // The default folder must change only where the picture goes, not its content.
    EXPECT_EQ(read_file(dir + "/trait1_T1_profile.svg"), read_file(dir + "/a/trait1_T1_profile.svg"));
}

// Files that cannot be read, are broken or do not belong together: one
// message on standard error, nothing on standard output, exit status 255.
TEST(PlotProgram, BadFilesGiveAMessageAndStatus255) {
    const std::string dir = scratch("bad-files");
    const std::string single = read_file(fixture("single.txt"));
    // Cuts just before the first "_distance", so the file ends after the "_interval" part, which
    // is the place that the expected message names.
    plot_test::write_file(dir + "/cut.txt", single.substr(0, single.find("_distance")));
    // Builds a result with effect tables but nothing to draw: a new trait header, then the text
    // from "_QTL_effect" on. The next step drops trait 2, which would bring its own plot blocks
    // back.
    std::string no_plots = "_trait 1 T1\n\n" + single.substr(single.find("_QTL_effect"));
    no_plots = no_plots.substr(0, no_plots.find("_trait 2"));
    plot_test::write_file(dir + "/no-plots.txt", no_plots);
    // A readable map that is too small for single.txt: two chromosomes of 6 markers have 5
    // intervals each, 10 in all, so the selected interval 13 cannot lie on it.
    plot_test::write_file(dir + "/short-map.txt",
                          "_Chromosomes 2\n_MarkerNumbers 6 6\n*MapBegin*\nM A B\n1 0 0\n2 10 10\n3 10 10\n"
                          "4 10 10\n5 10 10\n6 10 10\n*MapEnd*\n");
    // A plain file under the name later given as OUTDIR, so that creating the folder has to fail.
    plot_test::write_file(dir + "/a-file", "x");
    struct bad_case {
        const char* what;
        std::string args;
        std::string message;
    };
    const std::string map = quoted(fixture("map.txt"));
    // Names without a folder refer to the files written into the scratch folder above, where the
    // program runs, and the messages repeat each name as it was given.
    const std::vector<bad_case> cases = {
        {"missing result", map + " missing.txt", "harrowvine-plot: Can not open the result file \"missing.txt\"!\n"},
        {"missing map", "missing-map.txt " + quoted(fixture("single.txt")),
         "harrowvine-plot: Can not open the map file \"missing-map.txt\" !\n"},
        {"cut result", map + " cut.txt",
         "harrowvine-plot: The result file \"cut.txt\", at the end of the file: expected \"_distance\" after "
         "\"_interval\" (is the file cut short?)\n"},
        {"heritability file given", map + " " + quoted(fixture("single.txt") + ".h2.txt"),
         "harrowvine-plot: The result file \"" + fixture("single.txt") +
             ".h2.txt\", line 3: this is the "
             "heritability file that goes with a result file; give the result file itself\n"},
        {"other map", "short-map.txt " + quoted(fixture("single.txt")),
         "does not fit the map file \"short-map.txt\": trait 1, _selected_interval: interval 13 is not a marker "
         "interval of the map"},
        {"nothing to draw", map + " no-plots.txt",
         "harrowvine-plot: The result file \"no-plots.txt\" holds no block to draw"},
        {"output folder is a file", map + " " + quoted(fixture("single.txt")) + " a-file",
         "harrowvine-plot: Can not create the output directory \"a-file\"!\n"},
    };
    for (const bad_case& c : cases) {
        const auto r = run_program(dir, quoted(plot_program) + " " + c.args);
        EXPECT_EQ(r.status, 255) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // A search rather than equality, because some of the expected messages are given only in
        // part.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": got \"" << r.err << "\"";
        // The first line break must be the last character, so there is exactly one line. An empty
        // text would also pass here, since npos equals 0 - 1 in this type, but it has already
        // failed the check above.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line expected";
    }
}

TEST(PlotProgram, HelpVersionAndWrongArguments) {
    const std::string dir = scratch("plot-arguments");
    const auto help = run_program(dir, quoted(plot_program) + " --help");
    EXPECT_EQ(help.status, 0);
    // Help that was asked for goes to standard output with status 0, whereas the same usage line
    // after wrong arguments goes to standard error with status 2.
    EXPECT_EQ(help.out.rfind("Usage: harrowvine-plot [OPTIONS] MAP RESULT [OUTDIR]\n", 0), 0u);
    EXPECT_NE(help.out.find("_epistasis.svg"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const auto version = run_program(dir, quoted(plot_program) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "harrowvine-plot 1.0\n");

    for (const char* args :
         {"", "map.txt", "a b c d", "--verbose map.txt r.txt", "-h", "--help extra", "map.txt --version"}) {
        const auto r = run_program(dir, quoted(plot_program) + " " + args);
        // This test creates none of the files named in these arguments. Status 2 instead of 255
        // therefore shows that the command line is judged before any file is opened. It also shows
        // that --help and --version count only when they stand alone.
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find("Usage: harrowvine-plot [OPTIONS] MAP RESULT [OUTDIR]\n"), std::string::npos) << args;
    }
}

namespace {

// The rows of the table under `label` ("_QTL_effect" or "_epistasis_effect")
// of the first trait: the first n cells of each, split at white space.
std::vector<std::vector<std::string>> table_rows(const std::string& result, const std::string& label, int n) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = split_lines(result);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first line of a result is the header of trait 1 and must not end the search, hence i
        // > 0. The prefix without a blank fits both spellings, "_trait 1 T1" and "_trait1 T1".
        if (lines[i].rfind("_trait", 0) == 0 && i > 0) break;  // the second trait
        if (lines[i] != label) continue;
        // i + 2 steps over the label and the line of column headings. The table ends at an empty
        // line, at the next line starting with '_' or at the end of the file.
        for (std::size_t j = i + 2; j < lines.size() && !lines[j].empty() && lines[j][0] != '_'; ++j) {
            std::istringstream cells(lines[j]);
            // A row always has n cells: further ones on the line are ignored, and where the line
            // has fewer the rest stay empty, so callers can index up to n - 1.
            std::vector<std::string> row(n);
            for (std::string& c : row) cells >> c;
            rows.push_back(row);
        }
        break;
    }
    // Empty when the first trait has no such table; callers must check this before relying on a
    // row.
    return rows;
}

}  // namespace

// From an example data set to pictures, in each of the four analyses: run
// harrowvine-seed, draw its result, and find every QTL and epistatic pair of
// the result file's effect tables drawn at its position.
TEST(PlotProgram, ExampleRunsTurnIntoPictures) {
    for (const char* example : {"single", "two-environments"}) {
        for (int epistasis : {0, 1}) {
            const std::string what = std::string(example) + " _map_epistasis " + std::to_string(epistasis);
            const std::string dir = scratch(std::string("example-") + example + std::to_string(epistasis));
            // The last value of a key counts.
            const std::string settings = "\n_map_epistasis " + std::to_string(epistasis) + "\n";
            hv_test::stage_example(dir, example, hv_test::example_settings(example) + settings);
            // The names in this text are the ones handed to the plot program below, so the run has
            // to leave its result.txt in the same folder.
            const auto seed = run_program(dir, quoted(seed_program), "map.txt\ndata.txt\nresult.txt\n\n", 900);
            ASSERT_EQ(seed.status, 0) << what << ": " << seed.out;
            const auto r =
                run_program(dir, quoted(plot_program) + " --overlay --data data.txt map.txt result.txt pictures");
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            const std::string result = read_file(dir + "/result.txt");
            // The header is spelled differently with and without epistasis. Having it as the very
            // first line is also what table_rows relies on to recognise the second trait.
            EXPECT_EQ(result.rfind(epistasis ? "_trait1 T1" : "_trait 1 T1", 0), 0u) << what;

            const auto qtls = table_rows(result, "_QTL_effect", 3);  // label, flanks, position
            // Without this, an empty table and a picture without marks would agree, 0 with 0, and
            // the test would pass without comparing anything.
            ASSERT_FALSE(qtls.empty()) << what << ": the example finds QTLs";
            const std::string svg = read_file(dir + "/pictures/trait1_T1_profile.svg");
            const auto marks = plot_test::elements(svg, "g", "qtl");
            // Fatal, because the loop indexes marks by the row number. Rows and marks are paired
            // by order, so the picture must list its QTLs in the order of the table.
            ASSERT_EQ(marks.size(), qtls.size()) << what;
            for (std::size_t q = 0; q < qtls.size(); ++q) {
                // Compared as text, so the picture must carry the label and position exactly as
                // the result file prints them: "12.0" would not match "12". An absent attribute
                // makes at() throw, which also fails the test.
                EXPECT_EQ(marks[q].at("data-label"), qtls[q][0]) << what;
                EXPECT_EQ(marks[q].at("data-position"), qtls[q][2]) << what;
            }
            // No label covers a curve, band, bar, mark or another label.
            for (const auto& f : plot_test::fs::directory_iterator(dir + "/pictures"))
                for (const std::string& hit : plot_test::label_collisions(read_file(f.path().string())))
                    ADD_FAILURE() << what << ", " << f.path().filename().string() << ": " << hit;
            const auto pairs = table_rows(result, "_epistasis_effect", 8);
            // Pairs can be compared only when the table has rows and the result holds the block
            // that the picture is drawn from; otherwise this part is passed over.
            if (!pairs.empty() && result.find("_plot_epistasis") != std::string::npos) {
                const std::string map2d = read_file(dir + "/pictures/trait1_T1_epistasis.svg");
                const auto pair_marks = plot_test::elements(map2d, "g", "pair");
                ASSERT_EQ(pair_marks.size(), pairs.size()) << what;
                for (std::size_t k = 0; k < pairs.size(); ++k) {
                    // Of the 8 cells read from each row, the third and the seventh hold the
                    // positions of the pair's two members, i and j.
                    EXPECT_EQ(pair_marks[k].at("data-position-i"), pairs[k][2]) << what;
                    EXPECT_EQ(pair_marks[k].at("data-position-j"), pairs[k][6]) << what;
                }
            }
        }
    }
}
