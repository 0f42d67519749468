// Joint, per-effect and per-level tests of an effect group, and the note of
// a group left out of its table.
#include "mapping/effect_tests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <sstream>
#include <vector>

#include "numeric/f_dist.h"

namespace EffectTests {

namespace {

// As a contrast on p coefficients, this vector picks out coefficient i alone.
Vec unit(int p, int i) {
    Vec l(static_cast<std::size_t>(p), 0.0);
    l[static_cast<std::size_t>(i)] = 1.0;
    return l;
}

// The F whose upper-tail probability on df1 and df2 is `level`, by
// bisection to a relative width of 1e-10 (for any level, however small).
double critical_F(double df1, double df2, double level) {
    // The upper tail shrinks as F grows, so hi doubles until its tail is no larger than `level`: a
    // critical value of 5 is passed at hi = 8, after 1, 2 and 4. The bisection then keeps the
    // answer between lo and hi. The 1e300 bound ends the doubling when no such point is reached.
    double lo = 0.0, hi = 1.0;
    while (StatFunc::FProb(df1, df2, hi) > level && hi < 1e300) hi *= 2.0;
    while (hi - lo > 1e-10 * hi) {
        const double mid = 0.5 * (lo + hi);
        (StatFunc::FProb(df1, df2, mid) > level ? lo : hi) = mid;
    }
    return hi;
}

void set_joint(const gls_covariance::f_test& f, double level, group_tests& g) {
    g.joint_tested = true;
    g.F = f.F;
    g.df1 = f.df1;
    g.df2 = f.df2;
    g.p = f.p;
    // The search needs at least one degree of freedom on both sides; otherwise the critical value
    // is NaN.
    g.F_critical = f.df1 >= 1 && f.df2 >= 1 ? critical_F(f.df1, f.df2, level) : std::nan("");
}

}  // namespace

// Tests the four effects in up to two models. Their own t tests use the covariance from `base`,
// which is called only where a test needs it. When some effect has levels, the joint and level
// tests use a second model in which the random factors are fixed columns.
group_tests test_group(const mixed_model& model, const std::function<const gls_covariance&()>& base,
                       const std::array<effect_model::term, 4>& terms, const std::vector<int>& background,
                       const request& what) {
    group_tests g;
    std::vector<int> fixed, random;
    for (const effect_model::term& t : terms) {
        fixed.push_back(t.fixed);
        if (t.random >= 0) random.push_back(t.random);
    }
    // The offsets below and the binary search for a factor's place both rely on ascending factor
    // order.
    std::sort(random.begin(), random.end());
    if (what.calibrated) {
        g.calibrated = true;
        const gls_covariance& c = base();
        for (std::size_t j = 0; j < 4; ++j) {
            const gls_covariance::t_test t = c.test(terms[j].fixed);
            g.se[j] = t.se;
            g.df[j] = t.df;
            g.effect_p[j] = t.p;
        }
    }
    if (random.empty()) {
        // Without levels the cells are the effects themselves.
        if (!what.joint) return g;
        const gls_covariance& c = base();
        std::vector<Vec> L;
        // One unit contrast per effect makes the joint hypothesis that all four coefficients are
        // zero.
        for (int j : fixed) L.push_back(unit(c.p, j));
        set_joint(c.test(L), what.level, g);
        return g;
    }
    if (!what.joint && !what.calibrated) return g;

    // The background factors become fixed columns too; the columns of the
    // factors come in factor order after the others, the background ones
    // (pushed before any effect) first.
    std::vector<int> to_fixed = random;
    to_fixed.insert(to_fixed.end(), background.begin(), background.end());
    const mixed_model cells = model.cells_model(fixed, to_fixed);
    const gls_covariance c = cells.covariance();
    const std::vector<int>& levels = model.levels();
    std::vector<int> first(random.size());
    int total = 0;
    for (std::size_t r = 0; r < random.size(); ++r) {
        // Offset of the factor's first column within the effect level block: two factors of 3
        // levels give offsets 0 and 3 and a total of 6.
        first[r] = total;
        total += levels[static_cast<std::size_t>(random[r])];
    }
    // The level block is found by counting back from the last column, so a background factor
    // ordered after an effect factor would shift it. The sort makes front() the lowest effect
    // factor.
    for (int f : background)
        if (f > random.front()) throw "A background factor after the effects! EffectTests::test_group";
    // With 20 columns and 6 level columns the block starts at 14, and the second factor of 3
    // levels at 17.
    const int start = c.p - total;
    if (what.joint) {
        std::vector<Vec> L;
        for (int i = 0; i < total; ++i) L.push_back(unit(c.p, start + i));
        set_joint(c.test(L), what.level, g);
    }
    if (!what.calibrated) return g;
    for (std::size_t j = 0; j < 4; ++j) {
        // An effect without a random factor keeps empty level lists.
        if (terms[j].random < 0) continue;
        const std::size_t r =
            static_cast<std::size_t>(std::lower_bound(random.begin(), random.end(), terms[j].random) - random.begin());
        const int E = levels[static_cast<std::size_t>(terms[j].random)];
        const int c0 = start + first[r];
        for (int e = 0; e < E; ++e) {
            // The contrast is level e minus the mean of the factor's E levels. For E = 3 and e = 0
            // the weights are 2/3, -1/3 and -1/3; they sum to zero, so a shift common to all
            // levels does not count.
            Vec l(static_cast<std::size_t>(c.p), 0.0);
            for (int f = 0; f < E; ++f) l[static_cast<std::size_t>(c0 + f)] = -1.0 / E;
            l[static_cast<std::size_t>(c0 + e)] += 1.0;
            const gls_covariance::t_test t = c.test(l);
            g.level_df[j].push_back(t.df);
            g.level_p[j].push_back(t.p);
        }
    }
    return g;
}

// Needs a `g` from a calibrated request, and one call per estimate: the old values are saved
// before they are replaced, so a second call would save the calibrated ones as the procedure's.
void use_calibrated(group_tests& g, std::array<effect_model::estimate, 4>& est) {
    for (std::size_t j = 0; j < 4; ++j) {
        g.procedure_se[j] = est[j].se;
        g.procedure_p[j] = est[j].p;
        g.procedure_level_p[j] = est[j].levels_p;
        est[j].se = g.se[j];
        est[j].p = g.effect_p[j];
        // A level without its test keeps no p-value of the procedure either.
        est[j].levels_p = g.level_p[j];
        if (est[j].levels_p.size() != est[j].levels.size()) est[j].levels_p.assign(est[j].levels.size(), std::nan(""));
    }
}

std::string left_out_note(const std::string& who, const group_tests& g, double level, bool calibrated) {
    std::ostringstream os;
    os.setf(std::ios::fixed, std::ios::floatfield);
    // The level is written after defaultfloat with 2 significant digits, so 0.001 stays 0.001
    // where fixed notation would show 0.00.
    os << who << " left out of the effect table: F " << std::setprecision(2) << g.F << " on " << std::setprecision(0)
       << g.df1 << " and " << std::setprecision(1) << g.df2 << " df in the final model, critical F "
       << std::setprecision(2) << g.F_critical << " at _SL_QTL " << std::defaultfloat << level << "; ";
    if (calibrated)
        os << "its effects and environment levels together are not significant";
    else
        os << "none of its effect or level p-values is below _SL_QTL";
    os << '\n';
    return os.str();
}

namespace {

// The column of a set of indicator columns that is non-zero in row i (0 when
// there are none).
std::size_t level_of(const Mat& indicators, std::size_t i) {
    for (std::size_t c = 0; c < indicators.size(); ++c)
        if (indicators[c][i] != 0.0) return c;
    return 0;
}

}  // namespace

// Puts the k-th row of every environment and replicate cell into group k. Rows are matched by
// their order alone, so the cells must list their entries in the same order without gaps.
std::vector<std::vector<int>> cross_groups(const trait_background& b) {
    const std::size_t n = b.y.size();
    // A missing factor counts as one level, matching the 0 that level_of gives for it.
    const std::size_t reps = b.U_rep.empty() ? 1 : b.U_rep.size();
    const std::size_t envs = b.U_env.empty() ? 1 : b.U_env.size();
    std::vector<std::size_t> filled(envs * reps, 0);
    std::vector<std::vector<int>> groups;
    for (std::size_t i = 0; i < n; ++i) {
        // Environment and replicate form one index: with 2 replicates, environment 1 and replicate
        // 0 give cell 2.
        const std::size_t cell = level_of(b.U_env, i) * reps + level_of(b.U_rep, i);
        const std::size_t g = filled[cell]++;
        // The earlier rows of this cell have already opened groups 0 to g - 1, so at most one new
        // group is needed.
        if (g == groups.size()) groups.emplace_back();
        groups[g].push_back(static_cast<int>(i));
    }
    return groups;
}

}  // namespace EffectTests
