// mixed_model: delete-a-group jackknife of the fixed effects and the
// random-effect predictions.
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "models/mixed_model.h"
#include "numeric/incomplete_beta.h"
#include "numeric/parallel.h"
#include "numeric/progress.h"

void mixed_model::estimate(bool predict) {
    switch (_var_method) {
        case variance_method::minque0:
            minque0();
            break;
        case variance_method::minque1:
            minque1();
            break;
        case variance_method::iterative:
            minque_iterative();
            break;
        case variance_method::em_ml:
            em_ml();
            break;
        case variance_method::two_step:
            minque_two_step();
            break;
        default:
            throw "Illegal method option of variance estimation!";
    }
    if (_fix_method != fixed_method::ols)
        fixed_gls();
    else
        fixed_ols();
    if (!predict) return;
    switch (_pred_method) {
        case prediction_method::blup:
            blup();
            break;
        case prediction_method::lup:
            lup();
            break;
        case prediction_method::aup:
            aup();
            break;
        default:
            throw "Illegal method option for random prediction!";
    }
}

namespace {

// Jackknife standard error, t and p of one estimate `whole` from its m
// deletion-sample values `samples` (t with m - 1 degrees of freedom).
void jack_stats(double whole, const std::vector<double>& samples, double& se, double& t, double& p) {
    const double m = static_cast<double>(samples.size());
    double mean = 0.0;
    for (double v : samples) mean += v;
    mean /= m;
    double ss = 0.0;
    for (double v : samples) ss += (v - mean) * (v - mean);
    se = std::sqrt((m - 1.0) / m * ss);
    if (std::fabs(whole) < zero_tolerance) {
        se = 0.0;
        t = 0.0;
        p = 1.0;
        return;
    }
    t = se < zero_tolerance ? 103.56 : std::fabs((m * whole - (m - 1.0) * mean) / se);
    const double df = m - 1.0;
    p = betai(df / 2.0, 0.5, df / (df + t * t));
}

// Copy of `col` without the rows marked in `gone`.
void drop_marked(const Vec& col, const std::vector<char>& gone, Vec& out) {
    out.clear();
    for (std::size_t i = 0; i < col.size(); ++i)
        if (!gone[i]) out.push_back(col[i]);
}

// Entries of a sparse column without the marked rows, every later row moved
// up by the number of marked rows before it (`shift`).
void drop_marked_rows(const Vec& val, const std::vector<int>& row, const std::vector<char>& gone,
                      const std::vector<int>& shift, Vec& out_val, std::vector<int>& out_row) {
    out_val.clear();
    out_row.clear();
    for (std::size_t e = 0; e < row.size(); ++e) {
        const std::size_t r = static_cast<std::size_t>(row[e]);
        if (gone[r]) continue;
        out_val.push_back(val[e]);
        out_row.push_back(row[e] - shift[r]);
    }
}

bool all_zero(const Vec& v) {
    for (double x : v)
        if (std::fabs(x) >= zero_tolerance) return false;
    return true;
}

}  // namespace

void mixed_model::jackknife(bool predict, int group_size) {
    // Deletion sample s leaves out observations s g .. s g + g - 1 (the last
    // block is shorter when g does not divide n).
    const std::size_t g = static_cast<std::size_t>(group_size < 1 ? 1 : group_size);
    const std::size_t n = static_cast<std::size_t>(_n);
    std::vector<std::vector<int>> groups;
    for (std::size_t h = 0; h < n; h += g) {
        std::vector<int>& block = groups.emplace_back();
        for (std::size_t i = h; i < h + g && i < n; ++i) block.push_back(static_cast<int>(i));
    }
    jackknife(predict, groups);
}

void mixed_model::jackknife(bool predict, const std::vector<std::vector<int>>& groups) {
    // Whole-sample estimates; the whole-sample data stay in this object.
    const int n_all = _n;
    estimate(predict);
    const Vec var_all = _var;
    const Vec b_all = _b;
    const std::vector<Vec> e_all = _e;
    const int k = this->k();

    // Deletion sample s leaves out the observations of groups[s]. Every
    // estimate starts from the data alone, so the samples are independent:
    // each worker estimates on its own copy of the whole-sample model, and
    // each sample keeps its results in its own slot.
    const int samples = static_cast<int>(groups.size());
    struct sample_result {
        bool counted = false;
        int worker = 0;
        Vec b;
        std::vector<Vec> e;
    };
    std::vector<sample_result> results(static_cast<std::size_t>(samples));
    const int workers = ParallelFunc::thread_count();
    std::vector<std::unique_ptr<mixed_model>> copies(static_cast<std::size_t>(workers));
    const mixed_model& whole = *this;  // read only while the samples run
    ParallelFunc::parallel_for(samples, workers, [&](int s, int w) {
        std::unique_ptr<mixed_model>& copy = copies[static_cast<std::size_t>(w)];
        if (!copy) {
            copy = std::make_unique<mixed_model>(whole);
            copy->_progress = nullptr;
        }
        mixed_model& m = *copy;
        // Delete the group's observations from the response and all columns.
        std::vector<char> gone(static_cast<std::size_t>(n_all), 0);
        for (int i : groups[static_cast<std::size_t>(s)])
            if (i >= 0 && i < n_all) gone[static_cast<std::size_t>(i)] = 1;
        std::vector<int> shift(static_cast<std::size_t>(n_all), 0);
        for (std::size_t i = 1; i < shift.size(); ++i) shift[i] = shift[i - 1] + gone[i - 1];
        drop_marked(whole._Y, gone, m._Y);
        for (std::size_t c = 0; c < m._X.size(); ++c) drop_marked(whole._X[c], gone, m._X[c]);
        for (std::size_t c = 0; c < m._U_all_val.size(); ++c)
            drop_marked_rows(whole._U_all_val[c], whole._U_all_row[c], gone, shift, m._U_all_val[c], m._U_all_row[c]);
        m._n = static_cast<int>(m._Y.size());
        m._levels.back() = m._n;
        m.rebuild_sparse();

        bool fixed_zero = true;
        for (const Vec& c : m._X)
            if (!all_zero(c)) fixed_zero = false;
        bool random_zero = true;
        for (int nz : m._U_nz)
            if (nz > 0) random_zero = false;
        sample_result& r = results[static_cast<std::size_t>(s)];
        if (!(fixed_zero && random_zero)) {
            m.estimate(predict);
            r.b = m._b;
            if (predict) r.e = m._e;
            r.counted = true;
            r.worker = w;
        }
        // jackknife_units over all samples.
        if (whole._progress != nullptr)
            whole._progress->advance(jackknife_units * (s + 1) / samples - jackknife_units * s / samples);
    });
    std::vector<Vec> b_samples;
    std::vector<std::vector<Vec>> e_samples;
    const mixed_model* last = nullptr;  // the copy that estimated the last counted sample
    for (sample_result& r : results) {
        if (!r.counted) continue;
        b_samples.push_back(std::move(r.b));
        if (predict) e_samples.push_back(std::move(r.e));
        last = copies[static_cast<std::size_t>(r.worker)].get();
    }
    // The working matrices end as those of the last estimated sample, as when
    // the samples run one after the other on this object (an iterated method
    // run later then rebuilds them for the whole sample).
    if (last != nullptr) {
        _prior = last->_prior;
        _Vi = last->_Vi;
        _Q = last->_Q;
        _structured = last->_structured;
        _sv = last->_sv;
        _written_out = last->_written_out;
        _UQy = last->_UQy;
        _yQVQy = last->_yQVQy;
        _S = last->_S;
    }

    const std::size_t m = b_samples.size();
    if (m < 5) throw "Too few jackknife sampling times!";
    _var = var_all;
    _b = b_all;
    if (predict) _e = e_all;

    const std::size_t p = _b.size();
    _b_se.assign(p, 0.0);
    _b_t.assign(p, 0.0);
    _b_p.assign(p, 1.0);
    std::vector<double> values(m);
    _t_df = static_cast<double>(m) - 1.0;
    for (std::size_t i = 0; i < p; ++i) {
        for (std::size_t s = 0; s < m; ++s) values[s] = b_samples[s][i];
        jack_stats(_b[i], values, _b_se[i], _b_t[i], _b_p[i]);
    }
    if (!predict) return;
    _e_se.assign(static_cast<std::size_t>(k), Vec());
    _e_p.assign(static_cast<std::size_t>(k), Vec());
    _e_t.assign(static_cast<std::size_t>(k), Vec());
    for (int i = 0; i < k; ++i) {
        const std::size_t si = static_cast<std::size_t>(i);
        const std::size_t ci = _e[si].size();
        _e_se[si].assign(ci, 0.0);
        _e_p[si].assign(ci, 1.0);
        _e_t[si].assign(ci, 0.0);
        for (std::size_t j = 0; j < ci; ++j) {
            for (std::size_t s = 0; s < m; ++s) values[s] = e_samples[s][si][j];
            jack_stats(_e[si][j], values, _e_se[si][j], _e_t[si][j], _e_p[si][j]);
        }
    }
}
