/*
 * Checks the genotype probabilities and effect coefficients that a population object derives from
 * marker codes and map distances. Populations are built in memory by a helper, without reading a
 * file. The probabilities are compared with hand-worked values, with a full enumeration of
 * genotype sequences, and with a literal matrix-product route that must agree to the last bit. The
 * coefficient tests build on these probabilities: they take the parents of each present
 * observation and check the maternal and offspring columns, first in table form and then in the
 * compact per-line form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "input/data.h"
#include "input/data_embryo.h"
#include "input/genet_func.h"
#include "input_fixture.h"
#include "numeric/mat_func.h"
#include "numeric/multi_multiply.h"

using namespace input_test;

namespace {

// The map function of a map that names none, the population object's default.
constexpr map_function kosambi = map_function::kosambi;

// Fills a population by hand: one distance list and one code string per line
// for each chromosome, and crosses (mother, father) as the observations of
// trait 0; trait 1 misses the observations listed in `missing1`.
void fill(data& p, const std::vector<Vec>& dist, const std::vector<std::vector<std::string>>& geno,
          const std::vector<std::pair<int, int>>& crosses, const std::vector<int>& missing1 = {}) {
    p.chr_num = static_cast<int>(dist.size());
    p.marker_num.clear();
    p.total_marker = 0;
    std::size_t longest = 0;
    for (const auto& d : dist) longest = std::max(longest, d.size());
    p.dist.clear();
    for (const auto& d : dist) {
        p.marker_num.push_back(static_cast<int>(d.size()));
        p.total_marker += static_cast<int>(d.size());
        Vec padded = d;
        // Shorter chromosomes are padded with zeros so that the rows of dist have equal length;
        // marker_num keeps the real count. Beside a chromosome of six markers, {0, 12, 30} gets
        // three extra zeros that stand for no marker.
        padded.resize(longest, 0.0);
        p.dist.push_back(padded);
    }
    p.geno = geno;
    // The line count comes from the first chromosome, so the other chromosomes must list the same
    // lines in the same order.
    p.line_num = static_cast<int>(geno[0].size());
    p.marker_codes = {'A', 'B', 'H', 'D', 'C'};
    p.pop_type = 5;
    p.init_prior();
    p.trait_num = 2;
    p.obs_num = static_cast<int>(crosses.size());
    p.present_obs.assign(2, {});
    p.missing_obs.assign(2, {});
    p.parents.assign(2, {});
    // Parents are stored by position among the present observations, not by observation number.
    // With six crosses and missing1 = {1, 4}, present_obs[1] is {0, 2, 3, 5}, and parents[1][0][1]
    // is the mother of observation 2.
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < p.obs_num; ++i) {
            const bool missing = t == 1 && std::find(missing1.begin(), missing1.end(), i) != missing1.end();
            if (missing) {
                p.missing_obs[t].push_back(i);
                continue;
            }
            p.present_obs[t].push_back(i);
            p.parents[t][0].push_back(crosses[i].first);
            p.parents[t][1].push_back(crosses[i].second);
        }
    }
}

// Genotypes (P1 = 0, F1 = 1, P2 = 2) a code allows.
bool allows(char code, int g) {
    // D and C exclude one homozygote each and leave two genotypes open. A dot or an unknown
    // character excludes nothing.
    switch (code) {
        case 'A':
            return g == 0;
        case 'B':
            return g == 2;
        case 'H':
            return g == 1;
        case 'D':
            return g != 2;
        case 'C':
            return g != 0;
        default:
            return true;
    }
}
// True for the codes that leave a single genotype. The walk in literal_pk stops at such a marker,
// and brute_force lets only these restrict its target node.
bool informative(char code) { return code == 'A' || code == 'B' || code == 'H'; }

// F2 transition probability from genotype g to h over recombination fraction r.
double step(double r, int g, int h) {
    // Each row sums to 1. For r = 0.1 the row of P1 is 0.81, 0.18, 0.01; for r = 0 the table is
    // the identity.
    const double d = 1 - r;
    const double t[3][3] = {{d * d, 2 * r * d, r * r}, {r * d, d * d + r * r, r * d}, {r * r, 2 * r * d, d * d}};
    return t[g][h];
}

// Posterior genotype probabilities at one node of a chain of loci by full
// enumeration: prior(g_0) times the transitions along the chain, each locus
// restricted by its code; the target node is restricted only by a fully
// informative code. `r[k]` is the fraction between nodes k-1 and k.
Vec brute_force(const std::string& codes, const Vec& r, int target) {
    // There are 3^n genotype sequences, and s numbers them: its base-3 digit k is the genotype at
    // node k. For n = 3, s = 5 gives g = {2, 1, 0}. The cost triples with each node, so the chains
    // have to stay short.
    const int n = static_cast<int>(codes.size());
    int total = 1;
    for (int k = 0; k < n; ++k) total *= 3;
    const double prior[3] = {0.25, 0.5, 0.25};
    Vec post(3, 0.0);
    for (int s = 0; s < total; ++s) {
        std::vector<int> g(n);
        for (int k = 0, v = s; k < n; ++k, v /= 3) g[k] = v % 3;
        double w = prior[g[0]];
        // The loop starts at 1 because the first node has no predecessor; r[0] is never read.
        for (int k = 1; k < n; ++k) w *= step(r[k], g[k - 1], g[k]);
        for (int k = 0; k < n; ++k) {
            const bool restricts = k != target || informative(codes[k]);
            if (restricts && !allows(codes[k], g[k])) w = 0;
        }
        post[g[target]] += w;
    }
    // Dividing by the sum makes the result conditional on the codes. They must allow at least one
    // sequence, otherwise the sum is 0 and the quotients are NaN.
    const double sum = post[0] + post[1] + post[2];
    for (double& p : post) p /= sum;
    return post;
}

// data::calcu_pk computed literally: matrix lists multiplied by
// mat_funcion::multi_multiply, element-wise products and the sum by MatFunc.
Vec literal_pk(const data& p, int chr, int line, int left, int right, char code, double rl, double rr) {
    const std::string& s = p.geno[chr][line];
    // Walks outwards from `start` and collects one restricted transition matrix per marker. Row g
    // of their product, summed, is the probability of the codes met on that side given genotype g
    // at the node.
    auto likelihood = [&](int start, int dir, double first_r) {
        std::vector<Mat> list;
        Mat m;
        for (int pos = start; pos >= 0 && pos < p.marker_num[chr]; pos += dir) {
            // The first step uses the caller's fraction, since the node may lie between markers.
            // Later steps use the map, where index k is the distance between markers k-1 and k:
            // moving left onto marker 2 reads index 3, moving right onto it reads index 2.
            const double rf =
                list.empty() ? first_r : GenetFunc::r(p.get_dist(chr, dir < 0 ? pos + 1 : pos), p.map_func);
            p.trans_matrix(m, rf, s[pos]);
            list.push_back(m);
            // Once the genotype is known exactly, markers further out only add a factor common to
            // the three genotypes, which the final division would cancel.
            if (informative(s[pos])) break;
        }
        Vec v(3, 1.0);
        // No marker on this side means no information, so a vector of ones leaves the other
        // factors unchanged.
        if (list.empty()) return v;
        Mat prod;
        mat_funcion::multi_multiply(list, prod);
        for (int g = 0; g < 3; ++g) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += prod[g][k];
            v[g] = sum;
        }
        return v;
    };
    Vec L = likelihood(left, -1, rl), R = likelihood(right, 1, rr);
    // A code that fixes the node's genotype clears the other two entries on both sides. D and C
    // are not applied here, so a partial code at the node itself has no effect.
    for (Vec* v : {&L, &R}) {
        if (code == 'A') (*v)[1] = (*v)[2] = 0;
        if (code == 'B') (*v)[0] = (*v)[1] = 0;
        if (code == 'H') (*v)[0] = (*v)[2] = 0;
    }
    // The order of the products matters, as the caller compares for exact equality: prior times L
    // first, then R, with the divisor formed from that same first product. Another grouping could
    // round differently.
    Vec pl, plr;
    MatFunc::comp_product(p.prior, L, pl);
    MatFunc::comp_product(pl, R, plr);
    const double sum = MatFunc::vec_multiply(pl, R);
    for (double& x : plr) x /= sum;
    return plr;
}

// The tolerance is an absolute 1e-13 per element. The size check comes first because the loop
// indexes both vectors.
void expect_near_rel(const Vec& got, const Vec& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-13) << what << " [" << i << "]";
}

// Entry k is the distance from marker k-1 to marker k, so the leading 0 belongs to no interval.
// The lines include one without any information, one with partial codes only and one with every
// marker fixed.
const Vec chain_dist = {0, 10, 5, 20, 0.1, 35};
const std::vector<std::string> chain_lines = {"A.DHCB", "D.C.HA", "..A.BD", "H.....", "CDCDCD", "......", "BAHBAH"};

}  // namespace

TEST(TransMatrix, RowsIdentityAndRestrictions) {
    data p;
    fill(p, {{0, 10}}, {{"AB"}}, {{0, 0}});
    Mat m;
    p.trans_matrix(m, 0, '.');
    EXPECT_EQ(m, (Mat{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    for (double r : {0.0, 0.1, 0.37, 0.5}) {
        Mat full;
        p.trans_matrix(full, r, '.');
        for (int g = 0; g < 3; ++g) {
            EXPECT_NEAR(full[g][0] + full[g][1] + full[g][2], 1, 1e-15);
            // This comparison is exact, so the arithmetic in step and in trans_matrix has to round
            // alike.
            for (int h = 0; h < 3; ++h) EXPECT_EQ(full[g][h], step(r, g, h));
        }
        // The code of the position reached keeps its columns only.
        for (char code : {'A', 'B', 'H', 'D', 'C', 'x'}) {
            p.trans_matrix(m, r, code);
            for (int g = 0; g < 3; ++g)
                for (int h = 0; h < 3; ++h) EXPECT_EQ(m[g][h], allows(code, h) ? full[g][h] : 0) << code;
        }
    }
}

TEST(GenotypeProbabilities, FlankingMarkersByHand) {
    data p;
    // The middle marker matters only when it is itself the target. The calcu_pk calls below pass 0
    // and 2 as flanking markers and so step over it.
    fill(p, {{0, 10, 10}}, {{"A.B", "A.A", "AAA", "AHA", "BAB"}}, {{0, 0}});
    Vec v;
    // P1 left, P2 right, equal fractions: p proportional to
    // prior * (d^2, rd, r^2) * (r^2, rd, d^2) = (1/4, 1/2, 1/4) * r^2 d^2.
    p.calcu_pk(0, 0, 0, 2, '.', 0.2, 0.2, v);
    expect_near_rel(v, {0.25, 0.5, 0.25}, "P1 | P2");
    // P1 on both sides, fractions r1, r2: p_g proportional to prior_g T(r1)[g][0] T(r2)[g][0].
    const double r1 = 0.01, r2 = 0.03, d1 = 1 - r1, d2 = 1 - r2;
    // Starting from genotype g, P1 is reached with probability d^2, r d or r^2. The weights come
    // to about 0.2305, 0.00014 and 0.00000002, hence more than 0.99 for P1 after division.
    const double w[3] = {0.25 * d1 * d1 * d2 * d2, 0.5 * r1 * d1 * r2 * d2, 0.25 * r1 * r1 * r2 * r2};
    const double s = w[0] + w[1] + w[2];
    p.calcu_pk(0, 1, 0, 2, '.', r1, r2, v);
    expect_near_rel(v, {w[0] / s, w[1] / s, w[2] / s}, "P1 | P1");
    EXPECT_GT(v[0], 0.99);

    // At markers: a P1 code wins over its neighbours; F1 gives (0, 1, 0);
    // a missing code between two close P1 markers is nearly P1.
    p.dist[0] = {0, 0.5, 0.5};
    p.marker_geno_prob(0, 1, 4, v);
    EXPECT_EQ(v, (Vec{1, 0, 0}));
    p.marker_geno_prob(0, 1, 3, v);
    EXPECT_EQ(v, (Vec{0, 1, 0}));
    p.marker_geno_prob(0, 1, 1, v);
    EXPECT_GT(v[0], 0.999);
    EXPECT_NEAR(v[0] + v[1] + v[2], 1, 1e-15);
    // A first or last marker with a missing code has only one side.
    p.geno[0][2] = ".AA";
    p.marker_geno_prob(0, 0, 2, v);
    expect_near_rel(v, brute_force(".AA", {0, GenetFunc::r(0.5, kosambi), GenetFunc::r(0.5, kosambi)}, 0),
                    "first marker");
}

TEST(GenotypeProbabilities, AgreeWithFullEnumeration) {
    for (map_function f : {map_function::haldane, map_function::haldane_waddington, map_function::kosambi}) {
        data p;
        p.map_func = f;
        fill(p, {chain_dist}, {chain_lines}, {{0, 0}});
        Vec r(chain_dist.size());
        for (std::size_t k = 1; k < r.size(); ++k) r[k] = GenetFunc::r(chain_dist[k], f);
        for (int line = 0; line < p.line_num; ++line) {
            const std::string& codes = chain_lines[line];
            for (int pos = 0; pos < 6; ++pos) {
                Vec v;
                p.marker_geno_prob(0, pos, line, v);
                expect_near_rel(v, brute_force(codes, r, pos), codes + " marker " + std::to_string(pos));
            }
            // A putative QTL: an extra node between markers pos and pos + 1.
            for (int pos = 0; pos < 5; ++pos) {
                // The three points are the left marker, a point inside and the right marker. For
                // an interval of 5 they are 0, 1.5 and 5, so the fraction is 0 on one side at
                // either end.
                for (double x : {0.0, 0.3 * chain_dist[pos + 1], chain_dist[pos + 1]}) {
                    const double rl = GenetFunc::r(x, f), rr = GenetFunc::r(chain_dist[pos + 1] - x, f);
                    const char code = rl < zero_tolerance ? codes[pos] : '.';
                    std::string with_qtl = codes;
                    // The extra node gets index pos + 1, and the old interval is split in two. For
                    // pos = 1, rq[2] becomes rl, rr is inserted as rq[3], and the former r[3]
                    // moves to index 4.
                    with_qtl.insert(with_qtl.begin() + pos + 1, code);
                    Vec rq = r;
                    rq[pos + 1] = rl;
                    rq.insert(rq.begin() + pos + 2, rr);
                    Vec v;
                    p.calcu_pk(0, line, pos, pos + 1, code, rl, rr, v);
                    expect_near_rel(v, brute_force(with_qtl, rq, pos + 1),
                                    codes + " qtl " + std::to_string(pos) + " at " + std::to_string(x));
                }
            }
        }
    }
}

TEST(GenotypeProbabilities, BitIdenticalToTheMatrixListRoute) {
    data p;
    fill(p, {chain_dist}, {chain_lines}, {{0, 0}});
    for (int line = 0; line < p.line_num; ++line) {
        // A left marker of -1 or a right marker of 6, one past the last, stands for a side without
        // markers. Pairs that are not neighbours are tried as well.
        for (int left = -1; left < 6; ++left) {
            for (int right = std::max(left + 1, 0); right <= 6; ++right) {
                for (char code : {'.', 'A', 'H', 'D'}) {
                    for (const auto& rr :
                         std::vector<std::pair<double, double>>{{0.0, 0.2}, {0.13, 0.0}, {0.5, 0.31}}) {
                        Vec v;
                        p.calcu_pk(0, line, left, right, code, rr.first, rr.second, v);
                        const Vec want = literal_pk(p, 0, line, left, right, code, rr.first, rr.second);
                        for (int g = 0; g < 3; ++g) {
                            // Contradictory evidence gives 0 / 0: with code A at the node and a B
                            // marker at fraction 0 on the right, the weights vanish. NaN is
                            // unequal to itself, so this case needs its own check.
                            if (std::isnan(want[g])) {
                                EXPECT_TRUE(std::isnan(v[g]));
                            } else {
                                EXPECT_EQ(v[g], want[g]) << line << " " << left << " " << right << " " << code;
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(GenotypeProbabilities, IllegalParameters) {
    data p;
    fill(p, {{0, 10, 10}}, {{"A.B"}}, {{0, 0}});
    Vec v;
    // Each row holds chromosome, line, right marker, left fraction and right fraction, with one
    // value out of range: a fraction above 0.5 or below 0, or an index of -1.
    for (const auto& bad : std::vector<std::array<double, 5>>{{0, 0, 2, 0.6, 0.1},
                                                              {0, 0, 2, 0.1, -0.01},
                                                              {-1, 0, 2, 0.1, 0.1},
                                                              {0, -1, 2, 0.1, 0.1},
                                                              {0, 0, -1, 0.1, 0.1}}) {
        const thrown t = catch_message([&] {
            p.calcu_pk(static_cast<int>(bad[0]), static_cast<int>(bad[1]), 0, static_cast<int>(bad[2]), '.', bad[3],
                       bad[4], v);
        });
        EXPECT_TRUE(t.plain);
        EXPECT_EQ(t.text, "Illegal inputted parameters! data::calcu_pk");
    }
    // The left marker may be -1 (no marker on the left).
    p.calcu_pk(0, 0, -1, 0, '.', 0.5, 0, v);
    // The right marker is an A at fraction 0, which fixes the genotype as P1 exactly.
    EXPECT_EQ(v, (Vec{1, 0, 0}));
}

TEST(Coefficients, ParentalAndF1Table) {
    // Lines 0, 1, 2 are P1, F1 and P2 at both markers; all nine crosses.
    const std::vector<std::string> lines = {"AA", "HH", "BB"};
    // Cross j has mother j / 3 and father j % 3, the row order of the table below; cross 5 is F1
    // by P2.
    std::vector<std::pair<int, int>> crosses;
    for (int m = 0; m < 3; ++m)
        for (int f = 0; f < 3; ++f) crosses.emplace_back(m, f);
    // Mother, father -> maternal additive, embryo additive, endosperm additive,
    // maternal dominance, offspring dominance (a_m, a_f = 1, 0.5, 0 for P1, F1, P2).
    const double want[9][5] = {
        {1, 1, 1.5, 0, 0},       {1, 0.5, 1, 0, 0.5}, {1, 0, 0.5, 0, 1},      {0, 0.5, 0.5, 1, 0.5}, {0, 0, 0, 1, 0.5},
        {0, -0.5, -0.5, 1, 0.5}, {-1, 0, -0.5, 0, 1}, {-1, -0.5, -1, 0, 0.5}, {-1, -1, -1.5, 0, 0},
    };
    data endo;
    data_embryo embryo;
    fill(endo, {{0, 10}}, {lines}, crosses);
    fill(embryo, {{0, 10}}, {lines}, crosses);
    std::vector<Mat> ea(3, Mat(5, Vec(1, 9.0))), ed, ba, bd;  // stale content is replaced
    endo.marker_coeff_a(0, ea);
    endo.marker_coeff_d(0, ed);
    embryo.marker_coeff_a(0, ba);
    embryo.marker_coeff_d(0, bd);
    Mat qa, qe, qd;
    // A QTL on the left marker (r_left = 0) takes that marker's genotype.
    endo.qtl_coeff_a(qa, 0, 0, 0, 0, GenetFunc::r(10, kosambi));
    embryo.qtl_coeff_a(qe, 0, 0, 0, 0, GenetFunc::r(10, kosambi));
    embryo.qtl_coeff_d(qd, 0, 0, 0, 0, GenetFunc::r(10, kosambi));
    ASSERT_EQ(ea.size(), 2u);
    for (const auto* tables : {&ea, &ed, &ba, &bd}) {
        for (const Mat& t : *tables) {
            ASSERT_EQ(t.size(), 2u);
            ASSERT_EQ(t[0].size(), 9u);
            ASSERT_EQ(t[1].size(), 9u);
        }
    }
    // For cross 5, a_m = 0.5 and a_f = 0. Embryo additive is a_m + a_f - 1 = -0.5, endosperm
    // additive is 2 a_m + a_f - 1.5 = -0.5, and offspring dominance is a_m (1 - a_f) + (1 - a_m)
    // a_f = 0.5. The two classes differ only in the offspring additive column.
    for (int j = 0; j < 9; ++j) {
        for (int g = 0; g < 2; ++g) {
            EXPECT_EQ(ea[g][0][j], want[j][0]) << j;
            EXPECT_EQ(ba[g][0][j], want[j][0]) << j;
            EXPECT_EQ(ba[g][1][j], want[j][1]) << j;
            EXPECT_EQ(ea[g][1][j], want[j][2]) << j;
            EXPECT_EQ(ed[g][0][j], want[j][3]) << j;
            EXPECT_EQ(bd[g][0][j], want[j][3]) << j;
            EXPECT_EQ(ed[g][1][j], want[j][4]) << j;
            EXPECT_EQ(bd[g][1][j], want[j][4]) << j;
        }
        EXPECT_EQ(qa[1][j], want[j][2]) << j;
        EXPECT_EQ(qe[1][j], want[j][1]) << j;
        EXPECT_EQ(qd[0][j], want[j][3]) << j;
        EXPECT_EQ(qd[1][j], want[j][4]) << j;
    }
}

TEST(Coefficients, FollowPresentObservationsAndMarkerProbabilities) {
    data_embryo p;
    std::vector<std::pair<int, int>> crosses = {{0, 1}, {2, 3}, {4, 5}, {6, 0}, {1, 2}, {3, 3}};
    fill(p, {chain_dist, {0, 12, 30}}, {chain_lines, {"A.B", "..H", "HHA", "D.C", "...", "BAB", "AAA"}}, crosses,
         {1, 4});
    std::vector<Mat> a, d;
    p.marker_coeff_a(1, a);
    p.marker_coeff_d(1, d);
    ASSERT_EQ(a.size(), 9u);
    // Trait 1 misses observations 1 and 4, so column j of its tables belongs to observation
    // present[j], not to observation j.
    const std::vector<int> present = {0, 2, 3, 5};
    // Tables are numbered through all chromosomes: the first has six markers, so marker 0 of the
    // second is table 6.
    int g = 0;
    for (int chr = 0; chr < 2; ++chr) {
        for (int pos = 0; pos < p.marker_num[chr]; ++pos, ++g) {
            ASSERT_EQ(a[g][0].size(), 4u);
            for (int j = 0; j < 4; ++j) {
                Vec m, f;
                p.marker_geno_prob(chr, pos, crosses[present[j]].first, m);
                p.marker_geno_prob(chr, pos, crosses[present[j]].second, f);
                // The chance that a parent passes on the P1 allele: all of its P1 probability and
                // half of its F1 probability.
                const double am = m[0] + m[1] / 2, af = f[0] + f[1] / 2;
                EXPECT_EQ(a[g][0][j], m[0] - m[2]);
                EXPECT_NEAR(a[g][1][j], am + af - 1, 1e-15);
                EXPECT_EQ(d[g][0][j], m[1]);
                EXPECT_NEAR(d[g][1][j], am * (1 - af) + (1 - am) * af, 1e-15);
            }
        }
    }
    // A QTL inside an interval, against the probabilities of the same point.
    Mat q;
    // The distances 4 and 8 split the interval of 12 between the first two markers of the second
    // chromosome.
    const double rl = GenetFunc::r(4, kosambi), rr = GenetFunc::r(8, kosambi);
    p.qtl_coeff_a(q, 1, 1, 0, rl, rr);
    for (int j = 0; j < 4; ++j) {
        Vec m;
        p.calcu_pk(1, crosses[present[j]].first, 0, 1, '.', rl, rr, m);
        EXPECT_EQ(q[0][j], m[0] - m[2]);
    }
    // The offspring column is filled for the IF2RND type only.
    p.pop_type = 0;
    p.qtl_coeff_a(q, 1, 1, 0, rl, rr);
    // The column keeps one entry per present observation and is filled with zeros, not left out.
    EXPECT_EQ(q[1], Vec(4, 0.0));
}

TEST(Coefficients, CompactFormMakesTheTablesBitForBit) {
    // Line 6 is no parent of any observation; trait 1 misses two of them.
    const std::vector<std::pair<int, int>> crosses = {{0, 1}, {2, 3}, {4, 5}, {3, 0}, {1, 2}, {3, 3}};
    const std::vector<std::vector<std::string>> lines = {chain_lines,
                                                         {"A.B", "..H", "HHA", "D.C", "...", "BAB", "AAA"}};
    for (const bool embryo : {false, true}) {
        for (const int type : {5, 0}) {
            SCOPED_TRACE(testing::Message() << (embryo ? "embryo" : "endosperm") << ", type " << type);
            // The object is destroyed through a pointer to data, so that class needs a virtual
            // destructor.
            std::unique_ptr<data> p = embryo ? std::make_unique<data_embryo>() : std::make_unique<data>();
            fill(*p, {chain_dist, {0, 12, 30}}, lines, crosses, {1, 4});
            p->pop_type = type;
            std::vector<Vec> probs(1, Vec(2, 5.0));  // stale content is replaced
            p->marker_line_probs(probs);
            ASSERT_EQ(probs.size(), 9u);
            int g = 0;
            for (int chr = 0; chr < 2; ++chr) {
                for (int pos = 0; pos < p->marker_num[chr]; ++pos, ++g) {
                    // Seven lines with three probabilities each; those of line k start at 3 * k.
                    ASSERT_EQ(probs[g].size(), 21u);
                    for (int line = 0; line < 6; ++line) {
                        Vec want;
                        p->marker_geno_prob(chr, pos, line, want);
                        EXPECT_EQ(Vec(probs[g].begin() + 3 * line, probs[g].begin() + 3 * line + 3), want);
                    }
                    EXPECT_EQ(Vec(probs[g].begin() + 18, probs[g].end()), Vec(3, 0.0));
                }
            }
            for (int t = 0; t < 2; ++t) {
                std::vector<Mat> a, d;
                p->marker_coeff_a(t, a);
                p->marker_coeff_d(t, d);
                const std::size_t n = p->present_obs[t].size();
                for (std::size_t m = 0; m < 9; ++m) {
                    // The callee writes into buffers the caller has sized, one entry per present
                    // observation: six for trait 0, four for trait 1. The 7.0 filling exposes an
                    // entry left unwritten.
                    Vec maternal(n, 7.0), offspring(n, 7.0);
                    p->marker_columns_a(t, probs[m].data(), maternal.data(), offspring.data());
                    EXPECT_EQ(maternal, a[m][0]) << t << ' ' << m;
                    EXPECT_EQ(offspring, a[m][1]) << t << ' ' << m;
                    p->marker_columns_d(t, probs[m].data(), maternal.data(), offspring.data());
                    EXPECT_EQ(maternal, d[m][0]) << t << ' ' << m;
                    EXPECT_EQ(offspring, d[m][1]) << t << ' ' << m;
                }
                // The comparisons above would also pass if both forms were wrong in the same way,
                // so the zero offspring column is checked on its own for one marker.
                if (type != 5) {
                    EXPECT_EQ(a[4][1], Vec(n, 0.0));
                }
            }
        }
    }
}
