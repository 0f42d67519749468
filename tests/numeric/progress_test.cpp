/*
 * Checks the progress display by capturing what a meter writes to a string stream and comparing
 * the characters. The static formatter gets its elapsed time as an argument, so its text is fully
 * fixed; tests that run on the real clock match just the parts that don't depend on speed. Drawing
 * and timing are switched separately in the constructor. A step lasts from begin to end, or for
 * the lifetime of a progress_step, so output is read after that scope closes.
 */
#include "numeric/progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "numeric/parallel.h"

namespace {

struct line_case {
    long done, total;
    double elapsed;
    const char* expected;
};

}  // namespace

TEST(ProgressLine, PercentAndTimeLeft) {
    // Time left is elapsed * (total - done) / done: 1 of 10 units in 7 s leaves 63 s, shown as
    // 1:03.
    const line_case cases[] = {
        {0, 100, 0.0, "Scan 0%"},               // nothing done: no estimate yet
        {50, 100, 10.0, "Scan 50% 0:10 left"},  // half in 10 s: 10 s to go
        {1, 3, 1.0, "Scan 33% 0:02 left"},      // percent truncated
        {999, 1000, 99.9, "Scan 99% 0:00 left"},
        {1, 2, 3725.0, "Scan 50% 1:02:05 left"},  // from an hour on: H:MM:SS
        {1, 10, 7.0, "Scan 10% 1:03 left"},
        {12, 10, 5.0, "Scan 100% 0:00 left"},  // never above 100
        {0, 0, 3.0, "Scan 0%"},                // a step without units
    };
    for (const line_case& c : cases)
        EXPECT_EQ(progress_meter::line("Scan", c.done, c.total, c.elapsed), c.expected)
            << c.done << "/" << c.total << " after " << c.elapsed << " s";
}

TEST(ProgressMeter, SilentWithoutDrawingOrTiming) {
    std::ostringstream os;
    progress_meter m(os, false, false);
    EXPECT_FALSE(m.active());
    m.begin("1D genome scan", 10);
    m.advance(5);
    m.end();
    {
        progress_step s(&m, "Gibbs sampling", 3);
        s.advance();
    }
    EXPECT_EQ(os.str(), "");
    // A null meter is a valid "no progress".
    progress_step none(nullptr, "Gibbs sampling", 3);
    none.advance(2);
}

TEST(ProgressMeter, DrawsInPlaceAndClearsAtTheEnd) {
    std::ostringstream os;
    progress_meter m(os, true, false);
    m.begin("Partial 2D genome scan", 100);
    m.advance(50);
    // begin has just drawn 0%, so the wait makes sure the next advance finds the redraw due.
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    m.advance(0);  // past the redraw interval: the line is drawn again
    m.end();
    const std::string out = os.str();
    EXPECT_EQ(out.rfind("\rPartial 2D genome scan 0%", 0), 0u) << out;
    // The pattern stops after "0:" because the seconds depend on how long the test really took.
    EXPECT_NE(out.find("\rPartial 2D genome scan 50% 0:"), std::string::npos) << out;
    EXPECT_EQ(out.find('\n'), std::string::npos) << "one line, redrawn in place";
    // The end blanks the longest line drawn and returns to the line start.
    const std::size_t longest = std::string("Partial 2D genome scan 50% 0:00 left").size();
    EXPECT_EQ(out.substr(out.size() - longest - 2), "\r" + std::string(longest, ' ') + "\r") << out;
}

TEST(ProgressMeter, ShorterLinesArePaddedOverTheLongerOnes) {
    std::ostringstream os;
    progress_meter m(os, true, false);
    m.begin("A long step name", 10);
    m.begin("Short", 10);  // ends the first step (clears it), then draws its own
    m.end();
    // The blanks match each step's own line: 19 for the first, 8 for "Short 0%". Of the two
    // returns in a row, one ends the clearing and the other opens the new line.
    EXPECT_EQ(os.str(), "\rA long step name 0%\r" + std::string(19, ' ') + "\r\rShort 0%\r        \r");
}

TEST(ProgressMeter, TimingLineAtTheEndOfAStep) {
    std::ostringstream os;
    progress_meter m(os, false, true);
    {
        progress_step s(&m, "Marker interval selection", 4);
        s.advance(4);
    }
    // "timing: NAME: S.SSS s" and a line end.
    const std::string out = os.str();
    const std::string head = "timing: Marker interval selection: ";
    ASSERT_EQ(out.rfind(head, 0), 0u) << out;
    // The shortest valid tail is "0.000 s\n", 8 characters; a shorter string would make the size
    // arithmetic below wrap around.
    ASSERT_GE(out.size(), head.size() + 8);
    EXPECT_EQ(out.substr(out.size() - 3), " s\n") << out;
    const std::string seconds = out.substr(head.size(), out.size() - 3 - head.size());
    const std::size_t point = seconds.find('.');
    ASSERT_NE(point, std::string::npos) << out;
    EXPECT_EQ(seconds.size() - point - 1, 3u) << "three decimals: " << out;
    EXPECT_EQ(seconds.find_first_not_of("0123456789."), std::string::npos) << out;
}

TEST(ProgressMeter, AStepEndsWhenAMessageIsThrown) {
    std::ostringstream os;
    progress_meter m(os, true, false);
    try {
        progress_step s(&m, "Gibbs sampling", 10);
        throw "Too few jackknife sampling times!";
    } catch (const char*) {
    }
    // Unwinding destroys the step before the handler runs, and that blanks the 17 characters
    // drawn.
    EXPECT_EQ(os.str(), "\rGibbs sampling 0%\r                 \r");
}

TEST(ProgressMeter, CountsUnitsFromManyThreads) {
    std::ostringstream os;
    progress_meter m(os, true, false);
    m.begin("1D genome scan", 80000);
    ParallelFunc::parallel_for(8, 8, [&](int, int) {
        for (int k = 0; k < 10000; ++k) m.advance();
    });
    // Eight calls of 10000 advances each: a lost concurrent update would leave the count below
    // 80000.
    EXPECT_EQ(m.done(), 80000);
    m.end();
    const std::string out = os.str();
    EXPECT_EQ(out.find('\n'), std::string::npos);
}
