// The resampling procedures on several threads: the jackknife's deletion
// samples run in parallel and must give the same statistics, bit for bit, on
// any number of threads; both procedures report their work to a meter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "models/mixed_model.h"
#include "numeric/progress.h"
#include "tests/support/reference_linalg.h"

namespace {

// Sets OMP_NUM_THREADS for the scope and restores the former value.
class thread_setting {
public:
    explicit thread_setting(int threads) {
        const char* old = std::getenv("OMP_NUM_THREADS");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("OMP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    }
    ~thread_setting() {
        if (had_)
            setenv("OMP_NUM_THREADS", old_.c_str(), 1);
        else
            unsetenv("OMP_NUM_THREADS");
    }

private:
    bool had_ = false;
    std::string old_;
};

// 30 observations in 10 groups of 3, a covariate and a group factor.
mixed_model grouped_model(int var_method) {
    const std::size_t n = 30;
    test_la::lcg g(7);
    Vec y = test_la::random_vec(g, n);
    const Vec x = test_la::random_vec(g, n);
    Mat U(10, Vec(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        U[i / 3][i] = 1.0;
        y[i] += 3.0 + 0.8 * x[i] + 0.4 * static_cast<double>((i / 3) % 4);
    }
    mixed_model m;
    m.import(y);
    m.push_back_X(test_la::ones(n));
    m.push_back_X(x);
    m.push_back_U(U);
    m._var_method = static_cast<variance_method>(var_method);
    m._fix_method = fixed_method::gls;
    m._pred_method = prediction_method::blup;
    return m;
}

struct jackknife_outcome {
    Vec var, b, b_se, b_t, b_p;
    std::vector<Vec> e, e_se, e_p;
    bool operator==(const jackknife_outcome& o) const {
        return var == o.var && b == o.b && b_se == o.b_se && b_t == o.b_t && b_p == o.b_p && e == o.e &&
               e_se == o.e_se && e_p == o.e_p;
    }
};

jackknife_outcome run_jackknife(int threads, int var_method, bool predict, int group) {
    const thread_setting setting(threads);
    mixed_model m = grouped_model(var_method);
    m.jackknife(predict, group);
    return {m._var, m._b, m._b_se, m._b_t, m._b_p, m._e, m._e_se, m._e_p};
}

}  // namespace

TEST(ParallelJackknife, StatisticsDoNotDependOnTheThreadCount) {
    // MINQUE(1), iterated MINQUE and two-step MINQUE; with and without
    // predictions; leave-one-out and blocks of 4 (the last block shorter).
    for (int var_method : {1, 2, 5}) {
        for (bool predict : {false, true}) {
            for (int group : {1, 4}) {
                const jackknife_outcome serial = run_jackknife(1, var_method, predict, group);
                ASSERT_EQ(serial.b_se.size(), 2u);
                EXPECT_GT(serial.b_se[1], 0.0);
                for (int threads : {2, 3, 8})
                    EXPECT_TRUE(run_jackknife(threads, var_method, predict, group) == serial)
                        << "method " << var_method << (predict ? " with" : " without") << " predictions, groups of "
                        << group << ", " << threads << " threads";
            }
        }
    }
}

TEST(ParallelJackknife, TheMethodMessageComesFirstOnAnyThreadCount) {
    for (int threads : {1, 4}) {
        const thread_setting setting(threads);
        mixed_model m = grouped_model(4);
        const char* caught = nullptr;
        try {
            m.jackknife(false, 1);
        } catch (const char* message) {
            caught = message;
        }
        ASSERT_NE(caught, nullptr);
        EXPECT_STREQ(caught, "Illegal method option of variance estimation!");
    }
}

TEST(ResamplingProgress, GibbsCountsSweepsAndTheJackknifeAThousandUnits) {
    std::ostringstream os;
    progress_meter meter(os, true, false);
    {
        meter.begin("Gibbs sampling", 11 * 1234);
        mixed_model m = grouped_model(1);
        m.set_progress(&meter);
        m.gibbs_sampling(1234);  // 11 N sweeps, not a multiple of 1000
        EXPECT_EQ(meter.done(), 11 * 1234);
        meter.end();
    }
    for (int threads : {1, 3}) {
        const thread_setting setting(threads);
        meter.begin("Jackknife", 1000);
        mixed_model m = grouped_model(1);
        m.set_progress(&meter);
        m.jackknife(false, 4);  // 8 deletion samples
        EXPECT_EQ(meter.done(), 1000) << threads << " threads";
        meter.end();
    }
}
