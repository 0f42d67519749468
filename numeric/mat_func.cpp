/*
 * Forms sums, products and design columns from dense vectors and column lists. Results other than
 * single numbers go into caller-owned output that is resized in place. Crossing one column with a
 * list runs through comp_product and inherits its checks; crossing two lists is handed to
 * column_crossing.
 */
#include "numeric/mat_func.h"

#include <cstddef>

#include "numeric/column_crossing.h"

namespace MatFunc {

double vec_multiply(const Vec& a, const Vec& b) {
    if (a.empty()) throw "Empty vector! MatFunc::vec_multiply";
    if (a.size() != b.size()) throw "Two vector mismatch! MatFunc::vec_multiply";
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

// out may be a or b itself: resizing to the common length then changes nothing, and entry i is
// read before it is written.
void comp_product(const Vec& a, const Vec& b, Vec& out) {
    if (a.empty()) throw "Empty vector! MatFunc::comp_product";
    if (a.size() != b.size()) throw "Two vector mismatch! MatFunc::comp_product";
    const std::size_t n = a.size();
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = a[i] * b[i];
}

void At_A(const Mat& A, Mat& out) {
    if (A.empty()) throw "The column number of A matrix is zero! MatFunc::At_A";
    if (A[0].empty()) throw "The row number of A matrix is zero! MatFunc::At_A";
    const std::size_t k = A.size();
    const std::size_t n = A[0].size();
    // out is resized and zeroed before A is read, so it must be a different object. The length of
    // A[0] is used for every column, so none may be shorter.
    out.resize(k);
    for (auto& row : out) row.assign(k, 0.0);
    // out[j][l] = A[j] . A[l], computed for l >= j and mirrored.
    for (std::size_t j = 0; j < k; ++j) {
        const double* cj = A[j].data();
        for (std::size_t l = j; l < k; ++l) {
            const double* cl = A[l].data();
            double sum = 0.0;
            for (std::size_t m = 0; m < n; ++m) sum += cj[m] * cl[m];
            out[j][l] = sum;
            out[l][j] = sum;
        }
    }
}

double At_B_A(const Vec& a, const Mat& B) {
    if (B.empty()) throw "Empty matrix! MatFunc::At_B_A";
    const std::size_t n = B.size();
    if (B[0].size() != n) throw "B is not square matrix! MatFunc::At_B_A";
    if (a.size() != n) throw "The size of matrix and vector mismatch! MatFunc::At_B_A";
    // sum_i a[i] * (a' B)[i]
    double total = 0.0;
    // For a = (1, 2) and B with rows (2, 1) and (1, 3), col is 4, then 7, and total is 1*4 + 2*7 =
    // 18.
    for (std::size_t i = 0; i < n; ++i) {
        double col = 0.0;
        for (std::size_t l = 0; l < n; ++l) col += a[l] * B[l][i];
        total += a[i] * col;
    }
    return total;
}

void coeff_X(const std::vector<std::string>& codes, Mat& out) {
    if (codes.empty()) throw "Empty vector! MatFunc::coeff_X";
    // Levels in order of first appearance; level_of[i] is the level of codes[i].
    std::vector<std::string> levels;
    std::vector<std::size_t> level_of(codes.size());
    // Codes b, a, b give levels 0, 1, 0 and the columns (1, 0, 1) and (0, 1, 0), so each
    // observation has a single 1.0.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        std::size_t lv = 0;
        while (lv < levels.size() && levels[lv] != codes[i]) ++lv;
        if (lv == levels.size()) levels.push_back(codes[i]);
        level_of[i] = lv;
    }
    out.resize(levels.size());
    for (auto& col : out) col.assign(codes.size(), 0.0);
    for (std::size_t i = 0; i < codes.size(); ++i) out[level_of[i]][i] = 1.0;
}

void coeff_interaction(const Vec& v, const Mat& M, Mat& out) {
    // Only the first column is compared here; a later column of another length makes comp_product
    // throw its own message, with earlier columns of out already filled.
    if (!M.empty() && v.size() != M[0].size())
        throw "The sizes of the vector and the matrix mismatch! MatFunc::coeff_interaction";
    out.resize(M.size());
    for (std::size_t c = 0; c < M.size(); ++c) comp_product(v, M[c], out[c]);
}

void coeff_interaction(const Mat& A, const Mat& B, Mat& out) { column_crossing(A).apply(B, out); }

}  // namespace MatFunc
