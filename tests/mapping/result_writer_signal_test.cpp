// An interruption while the result files are being written leaves no file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "input/data.h"
#include "mapping/mcim.h"
#include "mapping/result_writer.h"
#include "selection/mk_slct.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

// A mapping object without traits whose writer is interrupted half way.
class interrupted_writer : public MCIM {
public:
    interrupted_writer(const data& pop, int sig) : MCIM(std::make_unique<mk_slct>(pop), pop), sig_(sig) {}
    // The signal is raised with the first lines already in the stream and more still to come. If
    // it is held back or handled, raise returns and the remaining text is written too.
    void output(std::ostream& os, int, int, bool, bool) const override {
        os << "_trait 1 T1\n\n";
        raise(sig_);
        os << "the rest of the file\n";
    }

private:
    int sig_;
};

TEST(ResultWriterSignal, InterruptionWhileWritingLeavesNoFile) {
    // The threadsafe style starts the test binary again for the child, so the lines ahead of
    // EXPECT_EXIT run there as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int sig : {SIGINT, SIGTERM}) {
        const std::string dir = hv_test::scratch_dir(std::to_string(sig)).string();
        const std::string name = dir + "/result.txt";
        data pop;
        // The signal ends only the child process. KilledBySignal rejects a normal exit with any
        // status, so the signal must still take its fatal effect after any cleanup.
        EXPECT_EXIT(
            {
                interrupted_writer m(pop, sig);
                write_results(m, name, 4, 15, true, true);
            },
            ::testing::KilledBySignal(sig), "");
        // Checking the whole directory also catches a leftover under another name, such as the
        // .h2.txt file.
        EXPECT_TRUE(fs::is_empty(dir)) << "signal " << sig;
    }
}

TEST(ResultWriterSignal, NoSignalLeavesBothFilesAndTheSignalsAsTheyWere) {
    const std::string dir = hv_test::scratch_dir("none").string();
    const std::string name = dir + "/result.txt";
    data pop;
    MCIM m(std::make_unique<mk_slct>(pop), pop);
    write_results(m, name, 4, 15, true, true);
    EXPECT_TRUE(fs::exists(name));
    EXPECT_TRUE(fs::exists(name + ".h2.txt"));
    sigset_t mask;
    // With a null new set the call changes nothing and only reads the current mask.
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGINT), 0);
    EXPECT_EQ(sigismember(&mask, SIGTERM), 0);
}

}  // namespace
