// The pictures of one run are put in place all or none: a picture whose name
// is taken by a folder leaves every earlier picture as it was and no
// temporary file, and a run that refuses leaves no folder it made.
#include <gtest/gtest.h>

#include <string>

#include "tools/plot/tests/plot_test_support.h"

using plot_test::fixture;
using plot_test::quoted;
using plot_test::read_file;
using plot_test::run_program;
using plot_test::scratch;
using plot_test::write_file;
namespace fs = plot_test::fs;

namespace {

const std::string plot_program = PLOT_PROGRAM;

std::string plot_run(const std::string& options, const std::string& result) {
    return quoted(plot_program) + " " + options + " " + quoted(fixture("map.txt")) + " " + quoted(fixture(result)) +
           " pictures";
}

bool has_temporary(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".partial.") != std::string::npos) return true;
    return false;
}

TEST(PlotAllOrNone, AFolderUnderALaterPictureLeavesTheEarlierPictures) {
    for (const char* format : {"svg", "png"}) {
        SCOPED_TRACE(format);
        const std::string dir = scratch(std::string("folder-") + format);
        const std::string ext = std::string(".") + format;
        fs::create_directories(dir + "/pictures/trait2_T2_selection" + ext);
        write_file(dir + "/pictures/trait1_T1_profile" + ext, "earlier");
        const auto r = run_program(dir, plot_run(std::string("--format ") + format, "single.txt"));
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("trait2_T2_selection" + ext), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir + "/pictures/trait1_T1_profile" + ext), "earlier");
        EXPECT_FALSE(fs::exists(dir + "/pictures/trait1_T1_selection" + ext));
        EXPECT_FALSE(has_temporary(dir + "/pictures"));
    }
}

TEST(PlotAllOrNone, ARefusedRunLeavesNoFolderItMade) {
    const std::string dir = scratch("refused");
    // An effect table and nothing to draw: refused once the folder is made.
    write_file(dir + "/noblocks.txt",
               "_trait 1 T1\n\n_QTL_effect\n"
               "QTL       interval       position    range          A_m         SE          P-Value     A_Em        "
               "SE          P-Value     D_m         SE          P-Value     D_Em        SE          P-Value     ;\n"
               "1-5       C1M05-C1M06    43.0        40.0-46.0      0.5000      0.1000      0.000001    -0.2000     "
               "0.1500      0.1         0.0100      0.1200      0.2         -0.3000     0.2000      0.000001    ;\n");
    const auto r = run_program(dir, quoted(plot_program) + " " +
                                        quoted(std::string(PLOT_SOURCE_DIR) + "/examples/single/map.txt") +
                                        " noblocks.txt pictures");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("holds no block to draw"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/pictures"));
}

}  // namespace
