// Genotype probabilities of lines at markers and putative QTLs, and the
// coefficient tables built from them (members of `data`; the embryo variants
// are in data_embryo.cpp).
//
// The chains of transition matrices are multiplied in fixed 3 x 3 arrays with
// the same operations, in the same order, as a left-to-right chain product of
// row-major matrices (each entry a running sum over h from 0.0), so no matrix
// list is built per line.
#include <algorithm>
#include <cmath>
#include <limits>

#include "input/data.h"
#include "input/genet_func.h"

namespace {

using Mat3 = double[9];  // row-major: [row * 3 + column]

// The transition matrix of one step with recombination fraction r into a
// position whose code has class `cls` (-1: missing); excluded columns are 0.
void transition(double r, int cls, Mat3 out) {
    const double d = 1 - r;
    out[0] = d * d;
    out[1] = 2 * r * d;
    out[2] = r * r;
    out[3] = r * d;
    out[4] = d * d + r * r;
    out[5] = r * d;
    out[6] = r * r;
    out[7] = 2 * r * d;
    out[8] = d * d;
    bool keep[3] = {true, true, true};
    switch (cls) {
        case code_P1:
            keep[1] = keep[2] = false;
            break;
        case code_P2:
            keep[0] = keep[1] = false;
            break;
        case code_F1:
            keep[0] = keep[2] = false;
            break;
        case code_F1P1:
            keep[2] = false;
            break;
        case code_F1P2:
            keep[0] = false;
            break;
        default:
            break;
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (!keep[col]) out[row * 3 + col] = 0;
}

// acc = acc * next.
void multiply_into(Mat3 acc, const Mat3 next) {
    double result[9];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) {
            double sum = 0.0;
            for (int h = 0; h < 3; ++h) sum += acc[j * 3 + h] * next[h * 3 + k];
            result[j * 3 + k] = sum;
        }
    std::copy(result, result + 9, acc);
}

bool fully_informative(int cls) { return cls == code_P1 || cls == code_P2 || cls == code_F1; }

// Likelihood of each genotype of the point from the markers on one side:
// the row sums of the chain product; (1, 1, 1) for an empty chain.
struct chain {
    Mat3 acc;
    bool empty = true;
    void step(double r, int cls) {
        if (empty) {
            transition(r, cls, acc);
            empty = false;
        } else {
            Mat3 t;
            transition(r, cls, t);
            multiply_into(acc, t);
        }
    }
    void likelihood(double* out) const {
        for (int g = 0; g < 3; ++g) {
            if (empty) {
                out[g] = 1;
                continue;
            }
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += acc[g * 3 + k];
            out[g] = sum;
        }
    }
};

// Zeroes the entries a code of class `cls` excludes (only P1, P2, F1 restrict).
void restrict_to(int cls, double* v) {
    if (cls == code_P1) v[1] = v[2] = 0;
    if (cls == code_P2) v[0] = v[1] = 0;
    if (cls == code_F1) v[0] = v[2] = 0;
}

}  // namespace

int data::code_class(char code) const {
    if (code == '.') return -1;
    for (int k = 0; k < 5; ++k) {
        if (marker_codes[k] != 0 && code == marker_codes[k]) return k;
    }
    return -1;
}

void data::trans_matrix(Mat& out, double r, char code) const {
    double m[9];
    transition(r, code_class(code), m);
    out.resize(3);
    for (int row = 0; row < 3; ++row) out[row].assign(m + row * 3, m + row * 3 + 3);
}

template <class StepR>
void data::geno_prob(int chr, int line, int left, int right, char code, double r_left, double r_right,
                     const StepR& step_r, double* p) const {
    if (chr < 0 || line < 0 || right < 0 || r_left < 0 || r_left > 0.5 || r_right < 0 || r_right > 0.5) {
        throw "Illegal inputted parameters! data::calcu_pk";
    }
    if (prior.size() != 3) throw "Empty vector! MatFunc::comp_product";
    const std::string& codes = geno[chr][line];
    const int n = marker_num[chr];

    // Walk outwards to the first fully informative marker on each side.
    chain lc;
    for (int pos = left; pos >= 0; --pos) {
        const int cls = code_class(codes[pos]);
        lc.step(lc.empty ? r_left : step_r(pos + 1), cls);
        if (fully_informative(cls)) break;
    }
    chain rc;
    for (int pos = right; pos < n; ++pos) {
        const int cls = code_class(codes[pos]);
        rc.step(rc.empty ? r_right : step_r(pos), cls);
        if (fully_informative(cls)) break;
    }
    double L[3], R[3];
    lc.likelihood(L);
    rc.likelihood(R);
    const int own = code_class(code);
    restrict_to(own, L);
    restrict_to(own, R);

    // p_g = prior_g * L_g * R_g / sum_h prior_h * L_h * R_h
    double sum = 0.0;
    for (int g = 0; g < 3; ++g) {
        p[g] = prior[g] * L[g] * R[g];
        sum += p[g];
    }
    for (int g = 0; g < 3; ++g) p[g] = p[g] / sum;
}

void data::calcu_pk(int chr, int line, int left, int right, char code, double r_left, double r_right, Vec& out) const {
    double p[3];
    geno_prob(
        chr, line, left, right, code, r_left, r_right, [&](int k) { return GenetFunc::r(get_dist(chr, k), map_func); },
        p);
    out.assign(p, p + 3);
}

void data::marker_prob(int chr, int pos, int line, const double* interval_r, double* p) const {
    const char c = geno[chr][line][pos];
    const int cls = code_class(c);
    if (cls == code_P1 || cls == code_P2) {
        p[0] = cls == code_P1 ? 1 : 0;
        p[1] = 0;
        p[2] = cls == code_P2 ? 1 : 0;
        return;
    }
    const double r_right = pos == marker_num[chr] - 1 ? 0 : interval_r[pos + 1];
    geno_prob(
        chr, line, pos - 1, pos + 1, c, interval_r[pos], r_right, [interval_r](int k) { return interval_r[k]; }, p);
}

namespace {
// interval_r[k] = GenetFunc::r(entry k of the chromosome's distance list, the map's function).
void interval_fractions(const data& pop, int chr, Vec& interval_r) {
    const int n = pop.marker_num[chr];
    interval_r.resize(n);
    for (int k = 0; k < n; ++k) interval_r[k] = GenetFunc::r(pop.get_dist(chr, k), pop.map_func);
}
}  // namespace

void data::marker_geno_prob(int chr, int pos, int line, Vec& out) const {
    Vec interval_r;
    interval_fractions(*this, chr, interval_r);
    double p[3];
    marker_prob(chr, pos, line, interval_r.data(), p);
    out.assign(p, p + 3);
}

namespace {
// Entry j of the two coefficient columns from the mother's probabilities m
// and the father's f (P1, F1, P2). a_m, a_f: probabilities that the mother's
// and the father's gamete carry the P1 allele.
template <int Kind>
inline void coefficients(const double* m, const double* f, bool offspring, double& maternal, double& child) {
    const double a_m = m[0] + m[1] / 2;
    const double a_f = f[0] + f[1] / 2;
    if (Kind == 2) {  // dominance
        maternal = m[1];
        if (offspring) child = a_m * (1 - a_f) + (1 - a_m) * a_f;
    } else if (Kind == 1) {  // embryo additive: P1 allele dosage centred on 1
        maternal = m[0] - m[2];
        if (offspring) child = a_m * a_f - (1 - a_m) * (1 - a_f);
    } else {  // endosperm additive: two maternal doses, one paternal
        maternal = m[0] - m[2];
        if (offspring) {
            child = 1.5 * a_m * a_f + 0.5 * a_m * (1 - a_f) - 0.5 * (1 - a_m) * a_f - 1.5 * (1 - a_m) * (1 - a_f);
        }
    }
}

// The formula of a coeff_kind as a template argument: 0 endosperm additive,
// 1 embryo additive, 2 dominance.
template <int Kind, class Prob>
void fill_columns(const std::vector<int>& mothers, const std::vector<int>& fathers, bool offspring, const Prob& prob,
                  double* col0, double* col1) {
    double m[3], f[3];
    for (std::size_t j = 0; j < mothers.size(); ++j) {
        prob(mothers[j], m);
        prob(fathers[j], f);
        coefficients<Kind>(m, f, offspring, col0[j], col1[j]);
    }
}

template <class Prob>
void fill_any(int kind, const std::vector<int>& mothers, const std::vector<int>& fathers, bool offspring,
              const Prob& prob, double* col0, double* col1) {
    switch (kind) {
        case 0:
            fill_columns<0>(mothers, fathers, offspring, prob, col0, col1);
            break;
        case 1:
            fill_columns<1>(mothers, fathers, offspring, prob, col0, col1);
            break;
        default:
            fill_columns<2>(mothers, fathers, offspring, prob, col0, col1);
            break;
    }
}

// out becomes 2 columns of n zeros, keeping its storage.
void zero_table(Mat& out, std::size_t n) {
    out.resize(2);
    out[0].assign(n, 0.0);
    out[1].assign(n, 0.0);
}

int kind_index(bool endosperm_a, bool embryo_a) { return endosperm_a ? 0 : embryo_a ? 1 : 2; }

// Adds the mother and father lines of `trait_parents` to `used`, which stays
// ascending without repeats.
void add_parents(const std::array<std::vector<int>, 2>& trait_parents, std::vector<int>& used) {
    used.insert(used.end(), trait_parents[0].begin(), trait_parents[0].end());
    used.insert(used.end(), trait_parents[1].begin(), trait_parents[1].end());
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
}

}  // namespace

void data::marker_columns(int t, coeff_kind kind, const double* line_probs, double* maternal, double* offspring) const {
    const std::size_t n_t = present_obs[t].size();
    const int k = kind_index(kind == coeff_kind::endosperm_a, kind == coeff_kind::embryo_a);
    const auto lookup = [line_probs](int line, double* p) { std::copy_n(line_probs + 3 * line, 3, p); };
    std::fill_n(offspring, n_t, 0.0);
    fill_any(k, parents[t][0], parents[t][1], pop_type == 5, lookup, maternal, offspring);
}

void data::marker_coeff(int t, coeff_kind kind, std::vector<Mat>& out) const {
    // The probabilities of a marker are computed once per line that is a
    // parent of some present observation, then looked up per observation.
    std::vector<int> used;
    add_parents(parents[t], used);
    std::vector<Vec> probs;
    line_probs(used, probs);
    out.resize(total_marker);
    for (std::size_t g = 0; g < out.size(); ++g) {
        zero_table(out[g], present_obs[t].size());
        marker_columns(t, kind, probs[g].data(), out[g][0].data(), out[g][1].data());
    }
}

void data::marker_line_probs(std::vector<Vec>& out) const {
    std::vector<int> used;
    for (int t = 0; t < trait_num && t < static_cast<int>(parents.size()); ++t) add_parents(parents[t], used);
    line_probs(used, out);
}

void data::line_probs(const std::vector<int>& lines, std::vector<Vec>& out) const {
    out.resize(total_marker);
    Vec interval_r;
    std::size_t g = 0;
    for (int chr = 0; chr < chr_num; ++chr) {
        interval_fractions(*this, chr, interval_r);
        for (int pos = 0; pos < marker_num[chr]; ++pos, ++g) {
            out[g].assign(3 * static_cast<std::size_t>(line_num), 0.0);
            for (int line : lines) marker_prob(chr, pos, line, interval_r.data(), out[g].data() + 3 * line);
        }
    }
}

void data::qtl_coeff(Mat& out, int t, int chr, int pos, double r_left, double r_right, coeff_kind kind) const {
    const bool on_left_marker = r_left < zero_tolerance;
    const auto step_r = [this, chr](int k) { return GenetFunc::r(get_dist(chr, k), map_func); };
    // Each line's probabilities are computed at its first use and kept for
    // the other observations it is a parent of (NaN: not yet computed).
    Vec memo(3 * static_cast<std::size_t>(line_num), std::numeric_limits<double>::quiet_NaN());
    const auto prob = [&](int line, double* p) {
        double* m = memo.data() + 3 * static_cast<std::size_t>(line);
        if (std::isnan(m[0])) {
            const char code = on_left_marker ? geno[chr][line][pos] : '.';
            geno_prob(chr, line, pos, pos + 1, code, r_left, r_right, step_r, m);
        }
        std::copy_n(m, 3, p);
    };
    zero_table(out, present_obs[t].size());
    const int k = kind_index(kind == coeff_kind::endosperm_a, kind == coeff_kind::embryo_a);
    fill_any(k, parents[t][0], parents[t][1], pop_type == 5, prob, out[0].data(), out[1].data());
}

bool data::endosperm_offspring() const { return true; }

void data::marker_coeff_a(int t, std::vector<Mat>& out) const { marker_coeff(t, coeff_kind::endosperm_a, out); }

void data::marker_coeff_d(int t, std::vector<Mat>& out) const { marker_coeff(t, coeff_kind::dominance, out); }

void data::marker_columns_a(int t, const double* line_probs, double* maternal, double* offspring) const {
    marker_columns(t, coeff_kind::endosperm_a, line_probs, maternal, offspring);
}

void data::marker_columns_d(int t, const double* line_probs, double* maternal, double* offspring) const {
    marker_columns(t, coeff_kind::dominance, line_probs, maternal, offspring);
}

void data::qtl_coeff_a(Mat& out, int t, int chr, int pos, double r_left, double r_right) const {
    qtl_coeff(out, t, chr, pos, r_left, r_right, coeff_kind::endosperm_a);
}

void data::qtl_coeff_d(Mat& out, int t, int chr, int pos, double r_left, double r_right) const {
    qtl_coeff(out, t, chr, pos, r_left, r_right, coeff_kind::dominance);
}
