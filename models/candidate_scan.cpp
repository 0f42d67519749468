/*
 * Runs one test of a candidate and folds its permuted F values into the worker's running maxima;
 * whether perm_max is empty decides between the permutation test and the plain F test.
 */
#include "models/candidate_scan.h"

#include "models/hend3_st.h"

void scan_family::add(const scan_family& later) {
    // Entries missing here start at 0, so a shorter family can take a longer one.
    if (perm_max.size() < later.perm_max.size()) perm_max.resize(later.perm_max.size(), 0.0);
    for (std::size_t r = 0; r < later.perm_max.size(); ++r)
        if (later.perm_max[r] > perm_max[r]) perm_max[r] = later.perm_max[r];
    if (later.tested) {
        df1 = later.df1;
        df2 = later.df2;
        tested = true;
    }
}

void count_test(const Hend3_result& result, scan_worker& work, scan_slot& slot) {
    const std::size_t P = work.perm_max.size();
    const std::size_t first = work.perm_first > 0 ? static_cast<std::size_t>(work.perm_first) : 0;
    const std::size_t copies = work.F.empty() ? 0 : work.F.size() - 1;
    // Clips to the end of the maxima: with P = 100, first = 96 and 8 copies, m is 4. With P = 0 it
    // is 0, whatever F still holds.
    const std::size_t m = first >= P ? 0 : (P - first < copies ? P - first : copies);
    // A NaN fails the comparison, so it never replaces a maximum.
    for (std::size_t r = 0; r < m; ++r)
        if (work.F[r + 1] > work.perm_max[first + r]) work.perm_max[first + r] = work.F[r + 1];
    slot.df1 = result.df1;
    slot.df2 = result.df2;
    slot.tested = true;
}

double test_columns(const Hend3_ST& h, const Mat& X, scan_worker& work, scan_slot& slot, double* p) {
    Hend3_result result;
    double F = 0;
    if (!work.perm_max.empty()) {
        if (work.blocks > 1) {
            work.block_ws.resize(static_cast<std::size_t>(work.blocks));
            h.FValues(X, work.F, work.block_ws, work.blocks, &result);
        } else {
            h.FValues(X, work.F, work.ws, &result);
        }
        F = work.F[0];
    } else {
        const double p_value = h.FTest(X, F, work.ws, &result);
        if (p != nullptr) *p = p_value;
    }
    count_test(result, work, slot);
    return F;
}
