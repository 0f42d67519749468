// Epistatic pairs among the single-locus QTLs, the merge with the 2D peaks,
// the final stepwise filter with the clean-up of the QTL list, and the
// adjustment of the epistatic loci.
#include <algorithm>
#include <sstream>
#include <string>

#include "driver/settings.h"
#include "input/data.h"
#include "mapping/mcim_i.h"
#include "models/hend3_st.h"
#include "selection/threshold_func.h"

namespace {

bool contains(const std::vector<int>& list, int v)
{
    return std::find(list.begin(), list.end(), v) != list.end();
}

// A number in the default stream format (six significant digits).
std::string default_text(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

double read_back(const std::string& text)
{
    std::istringstream s(text);
    double v = 0;
    s >> v;
    return v;
}

// Closed intervals [a_lo, a_hi] and [b_lo, b_hi] share a point.
bool overlap(double a_lo, double a_hi, double b_lo, double b_hi)
{
    return a_lo <= b_hi && b_lo <= a_hi;
}

}  // namespace

void MCIM_I::search_qtl_pairs()
{
    qtl_pair_interval.assign(trait_num, std::array<std::vector<int>, 2>());
    qtl_pair_pos.assign(trait_num, std::array<Vec, 2>());
    qtl_pair_range.assign(trait_num, std::array<Vec, 4>());
    qtl_pair_cols.assign(trait_num, std::vector<Mat>());
    for (int t = 0; t < trait_num; ++t) {
        const int n = static_cast<int>(qtl[t].size());
        if (n < 2) continue;
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        for (const locus& q : qtl[t]) h->PushBackX(q.cols);

        // Tables of every QTL once, then the columns of every pair in order.
        std::vector<Mat> a(n), d(n);
        for (int q = 0; q < n; ++q) locus_tables(t, qtl[t][q].interval, qtl[t][q].pos, a[q], d[q]);
        std::vector<std::array<int, 2>> pairs;
        for (int q1 = 0; q1 < n; ++q1)
            for (int q2 = q1 + 1; q2 < n; ++q2) {
                pairs.push_back({q1, q2});
                qtl_pair_cols[t].emplace_back();
                epi_X(t, a[q1], d[q1], a[q2], d[q2], qtl_pair_cols[t].back());
            }
        const int m = static_cast<int>(pairs.size());
        const double level = ThresholdFunc::sidak_level(run_settings._SL_QTL, m);
        const std::vector<int> kept = h->Stepwise(qtl_pair_cols[t], level, level);
        for (int k = m - 1; k >= 0; --k)
            if (!contains(kept, k)) {
                pairs.erase(pairs.begin() + k);
                qtl_pair_cols[t].erase(qtl_pair_cols[t].begin() + k);
            }
        for (const std::array<int, 2>& pair : pairs)
            for (int s = 0; s < 2; ++s) {
                const int q = pair[s];
                qtl_pair_interval[t][s].push_back(qtl[t][q].interval);
                qtl_pair_pos[t][s].push_back(qtl[t][q].pos);
                qtl_pair_range[t][2 * s].push_back(qtl[t][q].lower);
                qtl_pair_range[t][2 * s + 1].push_back(qtl[t][q].upper);
            }
    }
}

void MCIM_I::merge_qtl_pairs()
{
    for (int t = 0; t < trait_num; ++t) {
        if (!run_settings._2D_scan) {
            epi_interval[t] = {};
            epi_pos[t] = {};
            epi_range[t] = {};
            epi_cols[t].clear();
        }
        // The 2D peaks have no columns yet (select_epistasis builds them):
        // they get empty entries, so that epi_cols stays parallel.
        epi_cols[t].resize(epi_interval[t][0].size());
        for (int s = 0; s < 2; ++s) {
            epi_interval[t][s].insert(epi_interval[t][s].begin(), qtl_pair_interval[t][s].begin(),
                                      qtl_pair_interval[t][s].end());
            epi_pos[t][s].insert(epi_pos[t][s].begin(), qtl_pair_pos[t][s].begin(),
                                 qtl_pair_pos[t][s].end());
        }
        for (int s = 0; s < 4; ++s)
            epi_range[t][s].insert(epi_range[t][s].begin(), qtl_pair_range[t][s].begin(),
                                   qtl_pair_range[t][s].end());
        epi_cols[t].insert(epi_cols[t].begin(), qtl_pair_cols[t].begin(), qtl_pair_cols[t].end());
    }
}

void MCIM_I::select_epistasis()
{
    for (int t = 0; t < trait_num; ++t) {
        // QTL list clean-up: one text key per QTL (interval, position and both
        // bounds in the default format, joined by "+"), sorted as text, repeats
        // dropped; the list is rebuilt in key order from the values as
        // written in the keys.
        struct keyed {
            std::string key;
            std::string pos, lower, upper;
            int interval, index;
        };
        std::vector<keyed> keys;
        for (const locus& q : qtl[t]) {
            keyed k{"", default_text(q.pos), default_text(q.lower), default_text(q.upper), q.interval,
                    q.scan_index};
            k.key = std::to_string(k.interval) + "+" + k.pos + "+" + k.lower + "+" + k.upper;
            keys.push_back(k);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const keyed& a, const keyed& b) { return a.key < b.key; });
        keys.erase(std::unique(keys.begin(), keys.end(),
                               [](const keyed& a, const keyed& b) { return a.key == b.key; }),
                   keys.end());
        qtl[t].assign(keys.size(), locus());
        for (std::size_t q = 0; q < keys.size(); ++q) {
            locus& l = qtl[t][q];
            l.scan_index = keys[q].index;
            l.interval = keys[q].interval;
            l.pos = read_back(keys[q].pos);
            l.lower = read_back(keys[q].lower);
            l.upper = read_back(keys[q].upper);
            qtl_X(t, l.interval, l.pos, l.cols);
        }

        // New columns of every epistatic pair, then one stepwise filter over all.
        const int L = static_cast<int>(epi_interval[t][0].size());
        epi_cols[t].assign(L, Mat());
        for (int k = 0; k < L; ++k) pair_X(t, k, epi_cols[t][k]);
        if (L <= 1) continue;
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        for (const locus& q : qtl[t]) h->PushBackX(q.cols);
        const double level = ThresholdFunc::sidak_level(run_settings._SL_QTL, L);
        const std::vector<int> kept = h->Stepwise(epi_cols[t], level, level);
        for (int k = L - 1; k >= 0; --k)
            if (!contains(kept, k)) remove_pair(t, k);
    }
}

void MCIM_I::adjust_epistasis()
{
    for (int t = 0; t < trait_num; ++t) {
        const int n = static_cast<int>(epi_interval[t][0].size());
        for (int k = 0; k < n; ++k)
            for (int s = 0; s < 2; ++s) {
                int& g = epi_interval[t][s][k];
                double& x = epi_pos[t][s][k];
                double& lo = epi_range[t][2 * s][k];
                double& hi = epi_range[t][2 * s + 1][k];
                const int chr = pop.get_chr_of(g);

                // The first QTL on the chromosome whose support overlaps.
                bool matched = false;
                for (std::size_t q = 0; q < qtl[t].size() && !matched; ++q) {
                    if (pop.get_chr_of(qtl[t][q].interval) != chr) continue;
                    if (!overlap(lo, hi, qtl[t][q].lower, qtl[t][q].upper)) continue;
                    g = qtl[t][q].interval;
                    x = qtl[t][q].pos;
                    lo = qtl[t][q].lower;
                    hi = qtl[t][q].upper;
                    matched = true;
                }
                if (matched || n < 2) continue;

                // Otherwise every strictly narrower overlapping epistatic locus
                // on the chromosome in turn, each against the support reached.
                for (int l = 0; l < n; ++l)
                    for (int u = 0; u < 2; ++u) {
                        const int gl = epi_interval[t][u][l];
                        const double lo_l = epi_range[t][2 * u][l];
                        const double hi_l = epi_range[t][2 * u + 1][l];
                        if (pop.get_chr_of(gl) != chr) continue;
                        if (!overlap(lo, hi, lo_l, hi_l)) continue;
                        if (!(hi_l - lo_l < hi - lo)) continue;
                        const double x_l = epi_pos[t][u][l];
                        g = gl;
                        x = x_l;
                        lo = lo_l;
                        hi = hi_l;
                    }
            }

        // Repeated pairs, once every locus is adjusted: a pair equal to a later
        // one (in either order of its loci) is removed, and the pair moving into
        // its place is compared again.
        if (n < 2) continue;
        const auto& gi = epi_interval[t];
        const auto& xi = epi_pos[t];
        auto same = [&](int k, int l) {
            return (gi[0][k] == gi[0][l] && gi[1][k] == gi[1][l] && is_equal(xi[0][k], xi[0][l]) &&
                    is_equal(xi[1][k], xi[1][l])) ||
                   (gi[0][k] == gi[1][l] && gi[1][k] == gi[0][l] && is_equal(xi[0][k], xi[1][l]) &&
                    is_equal(xi[1][k], xi[0][l]));
        };
        int k = 0;
        while (k < static_cast<int>(gi[0].size())) {
            bool repeated = false;
            for (int l = k + 1; l < static_cast<int>(gi[0].size()) && !repeated; ++l)
                repeated = same(k, l);
            if (repeated)
                remove_pair(t, k);
            else
                ++k;
        }
    }
}
