/*
 * Builds the responses for a permutation F test: the first response is reduced to its
 * least-squares residual, the residual and its shuffled copies fill consecutive rows of _permu_Y,
 * and those rows become the responses of a design without columns. FitBase starts from the
 * response, FitResidual from a residual kept earlier, and use_copies only swaps in another table's
 * copies. Each path ends in take_responses, which needs _n and _permu_Y already set.
 */
#include "models/hend3_permu.h"

#include <cstddef>

#include "models/cross_func.h"
#include "numeric/inverse.h"
#include "numeric/shuffle.h"

Hend3_Permu::Hend3_Permu(int permu_times, const permutation_table* table) : _permu_times(permu_times), _table(table) {}

Hend3_Permu::~Hend3_Permu() = default;

void Hend3_Permu::Residual(Vec& e) const {
    if (_Ys.empty()) throw "Y is a empty vector! Hend3_MT::init";
    const double* y = _Ys[0];
    Hend3_workspace ws;
    cross_products(nullptr, &y, 1, false, ws);
    const int p = static_cast<int>(ws.cols.size());
    const std::size_t up = static_cast<std::size_t>(p);
    // The inverse overwrites X'X in ws.S, so the loop below reads S^- from that same buffer.
    mat_function::inverse_svdcmp(ws.S.data(), p, 1e-8, ws.inverse);
    // b = S^- X'y
    Vec b(up, 0.0);
    for (std::size_t j = 0; j < up; ++j) {
        double s = 0.0;
        for (std::size_t l = 0; l < up; ++l) s += ws.S[j * up + l] * ws.r[l];
        b[j] = s;
    }
    // e[i] = y[i] - sum_j b[j]*X[j][i]
    e.resize(static_cast<std::size_t>(_n));
    for (int i = 0; i < _n; ++i) {
        double fit = 0.0;
        for (std::size_t j = 0; j < up; ++j) fit += b[j] * ws.cols[j][i];
        e[static_cast<std::size_t>(i)] = y[i] - fit;
    }
}

void Hend3_Permu::Permute() {
    Residual(_e);
    const std::size_t n = _e.size();
    const bool by_table =
        _table != nullptr && _table->n() == static_cast<int>(n) && _table->times() == _permu_times && n >= 2;
    if (by_table) {
        place_copies();
        return;
    }
    const std::size_t copies = _permu_times > 0 ? static_cast<std::size_t>(_permu_times) : 0;
    // Row 0 is the residual and the copies start at offset n: 3 copies of 5 values take 20
    // entries, the first copy at 5.
    _permu_Y.resize((copies + 1) * n);
    for (std::size_t i = 0; i < n; ++i) _permu_Y[i] = _e[i];
    MatFunc::ShuffleVec(_e, _permu_times, _permu_Y.data() + n);
}

void Hend3_Permu::place_copies() {
    const std::size_t n = _e.size();
    // Sized by the table's count(), not _permu_times, because a table may hold just one block of
    // the copies.
    _permu_Y.resize((static_cast<std::size_t>(_table->count()) + 1) * n);
    for (std::size_t i = 0; i < n; ++i) _permu_Y[i] = _e[i];
    _table->apply(_e.data(), _permu_Y.data() + n);
}

void Hend3_Permu::take_responses() {
    _trait_num = 0;
    _Ys.clear();
    const int rows = static_cast<int>(_permu_Y.size() / static_cast<std::size_t>(_n));
    for (int t = 0; t < rows; ++t) add_response(_permu_Y.data() + static_cast<std::size_t>(t) * _n, _n);
    CalcuYY();
    _R_bases.assign(static_cast<std::size_t>(_trait_num), 0.0);
    _rank_base = 0.0;
    // The columns or responses have changed, so cross products cached for the earlier base must
    // not be reused.
    touch();
}

void Hend3_Permu::FitBase() {
    Permute();
    // Cleared only after Permute, since Residual still needs the background columns.
    _X.clear();
    _factor_cols.clear();
    take_responses();
}

void Hend3_Permu::use_copies(const permutation_table& table) {
    if (_e.empty()) throw "Y is a empty vector! Hend3_MT::init";
    _table = &table;
    place_copies();
    take_responses();
}

void Hend3_Permu::FitResidual(const Vec& e) {
    if (e.empty()) throw "Y is a empty vector! Hend3_MT::init";
    if (_table == nullptr) throw "Illegal operation! Hend3_Permu::FitResidual";
    _e = e;
    // take_responses divides by _n to find the number of rows, so it must match the new residual
    // first.
    _n = static_cast<int>(e.size());
    _X.clear();
    _factor_cols.clear();
    place_copies();
    take_responses();
}
