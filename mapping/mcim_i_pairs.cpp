// Epistatic pairs among the single-locus QTLs, the merge with the 2D peaks,
// the final stepwise filter with the clean-up of the QTL list, and the
// adjustment of the epistatic loci.
#include <algorithm>
#include <sstream>
#include <string>

#include "input/data.h"
#include "mapping/mcim_i.h"
#include "models/hend3_st.h"
#include "selection/threshold_func.h"

namespace {

bool contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// A number in the default stream format (six significant digits).
std::string default_text(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

double read_back(const std::string& text) {
    std::istringstream s(text);
    double v = 0;
    s >> v;
    return v;
}

// Closed intervals [a_lo, a_hi] and [b_lo, b_hi] share a point.
bool overlap(double a_lo, double a_hi, double b_lo, double b_hi) { return a_lo <= b_hi && b_lo <= a_hi; }

// The place of a locus (interval, position, support interval), without the
// scan index and the columns it had where it came from.
locus place_of(const locus& l) { return locus{l.interval, l.pos, l.lower, l.upper, -1, Mat()}; }

}  // namespace

void MCIM_I::search_qtl_pairs() {
    for (int t = 0; t < trait_num; ++t) {
        epistasis_of(t).qtl_pairs.clear();
        const int n = static_cast<int>(results[t].qtl.size());
        if (n < 2) continue;
        std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
        for (const locus& q : results[t].qtl) h->PushBackX(q.cols);

        // Additive tables of every QTL once, then the columns of every pair in order.
        std::vector<Mat> a(n);
        for (int q = 0; q < n; ++q) qtl_X_a(t, results[t].qtl[q].interval, results[t].qtl[q].pos, a[q]);
        std::vector<std::array<int, 2>> pairs;
        std::vector<Mat> cols;
        for (int q1 = 0; q1 < n; ++q1)
            for (int q2 = q1 + 1; q2 < n; ++q2) {
                pairs.push_back({q1, q2});
                cols.emplace_back();
                epi_X(t, a[q1], a[q2], cols.back());
            }
        const int m = static_cast<int>(pairs.size());
        const double level = ThresholdFunc::sidak_level(opts.SL_QTL, m);
        const std::vector<int> kept = h->Stepwise(cols, level, level);
        for (int k = 0; k < m; ++k) {
            if (!contains(kept, k)) continue;
            epistatic_pair pair;
            pair.loci = {place_of(results[t].qtl[pairs[k][0]]), place_of(results[t].qtl[pairs[k][1]])};
            pair.cols = std::move(cols[k]);
            epistasis_of(t).qtl_pairs.push_back(std::move(pair));
        }
    }
}

void MCIM_I::merge_qtl_pairs() {
    for (int t = 0; t < trait_num; ++t) {
        epistasis_result& e = epistasis_of(t);
        if (!opts.scan_2d) e.pairs.clear();
        // The 2D peaks keep their empty columns: select_epistasis builds them.
        e.pairs.insert(e.pairs.begin(), e.qtl_pairs.begin(), e.qtl_pairs.end());
    }
}

void MCIM_I::select_epistasis() {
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
        for (const locus& q : results[t].qtl) {
            keyed k{"", default_text(q.pos), default_text(q.lower), default_text(q.upper), q.interval, q.scan_index};
            k.key = std::to_string(k.interval) + "+" + k.pos + "+" + k.lower + "+" + k.upper;
            keys.push_back(k);
        }
        std::stable_sort(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) { return a.key < b.key; });
        keys.erase(std::unique(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) { return a.key == b.key; }),
                   keys.end());
        results[t].qtl.assign(keys.size(), locus());
        for (std::size_t q = 0; q < keys.size(); ++q) {
            locus& l = results[t].qtl[q];
            l.scan_index = keys[q].index;
            l.interval = keys[q].interval;
            l.pos = read_back(keys[q].pos);
            l.lower = read_back(keys[q].lower);
            l.upper = read_back(keys[q].upper);
            qtl_X(t, l.interval, l.pos, l.cols);
        }

        // New columns of every epistatic pair, then one stepwise filter over all.
        std::vector<epistatic_pair>& pairs = epistasis_of(t).pairs;
        const int L = static_cast<int>(pairs.size());
        std::vector<Mat> cols(L);
        for (int k = 0; k < L; ++k) pair_X(t, k, cols[k]);
        std::vector<int> kept;
        if (L > 1) {
            std::unique_ptr<Hend3_ST> h = new_hend3(0, t);
            for (const locus& q : results[t].qtl) h->PushBackX(q.cols);
            const double level = ThresholdFunc::sidak_level(opts.SL_QTL, L);
            kept = h->Stepwise(cols, level, level);
        }
        for (int k = 0; k < L; ++k) pairs[k].cols = std::move(cols[k]);
        if (L <= 1) continue;
        for (int k = L - 1; k >= 0; --k)
            if (!contains(kept, k)) remove_pair(t, k);
    }
}

void MCIM_I::adjust_epistasis() {
    for (int t = 0; t < trait_num; ++t) {
        std::vector<epistatic_pair>& pairs = epistasis_of(t).pairs;
        const int n = static_cast<int>(pairs.size());
        for (int k = 0; k < n; ++k)
            for (int s = 0; s < 2; ++s) {
                locus& here = pairs[k].loci[s];
                const int chr = pop.get_chr_of(here.interval);

                // The first QTL on the chromosome whose support overlaps.
                bool matched = false;
                for (std::size_t q = 0; q < results[t].qtl.size() && !matched; ++q) {
                    if (pop.get_chr_of(results[t].qtl[q].interval) != chr) continue;
                    if (!overlap(here.lower, here.upper, results[t].qtl[q].lower, results[t].qtl[q].upper)) continue;
                    here = place_of(results[t].qtl[q]);
                    matched = true;
                }
                if (matched || n < 2) continue;

                // Otherwise every strictly narrower overlapping epistatic locus
                // on the chromosome in turn, each against the support reached.
                for (int l = 0; l < n; ++l)
                    for (int u = 0; u < 2; ++u) {
                        const locus& other = pairs[l].loci[u];
                        if (pop.get_chr_of(other.interval) != chr) continue;
                        if (!overlap(here.lower, here.upper, other.lower, other.upper)) continue;
                        if (!(other.upper - other.lower < here.upper - here.lower)) continue;
                        here = place_of(other);
                    }
            }

        // Repeated pairs, once every locus is adjusted: a pair equal to a later
        // one (in either order of its loci) is removed, and the pair moving into
        // its place is compared again.
        if (n < 2) continue;
        auto same_place = [](const locus& a, const locus& b) {
            return a.interval == b.interval && is_equal(a.pos, b.pos);
        };
        auto same = [&](int k, int l) {
            const std::array<locus, 2>& a = pairs[k].loci;
            const std::array<locus, 2>& b = pairs[l].loci;
            return (same_place(a[0], b[0]) && same_place(a[1], b[1])) ||
                   (same_place(a[0], b[1]) && same_place(a[1], b[0]));
        };
        int k = 0;
        while (k < static_cast<int>(pairs.size())) {
            bool repeated = false;
            for (int l = k + 1; l < static_cast<int>(pairs.size()) && !repeated; ++l) repeated = same(k, l);
            if (repeated)
                remove_pair(t, k);
            else
                ++k;
        }
    }
}
