// The background of every test and model of a trait: its values, the
// population mean, and the replication and environment factors when the data
// have several of them. The interval selector and the mapping objects each
// keep one per trait and build their testers from it.
#pragma once

#include <memory>

#include "numeric/types.h"

class data;
class Hend3_ST;
class permutation_table;

// The background of one trait. Every column runs over the trait's present
// observations, in the order of y.
struct trait_background {
    Vec y;       // the values of the present observations
    Mat X_mean;  // one column of 1.0
    Mat U_rep;   // replication indicators, when the data have several replications (else empty)
    Mat U_env;   // environment indicators, when the data have several environments (else empty)

    int obs_num() const { return static_cast<int>(y.size()); }
};

namespace BackgroundFunc {

// The background of trait t: U_rep is filled when rep_num > 1 and U_env when
// env_num > 1 (a filled factor has at least one column).
trait_background load_trait(const data& pop, int t, int rep_num, int env_num);

// A tester of b.y with b.X_mean, then b.U_rep and b.U_env when they are
// filled, pushed in that order: a plain one when P <= 0, a permutation tester
// with P shuffles otherwise. b is referenced, not copied, and must outlive it.
// `table` (optional, for permutation testers) holds the shuffle positions for
// y's length and P, so the shuffled copies are looked up instead of drawn
// (the same copies); it must outlive the tester's FitBase.
std::unique_ptr<Hend3_ST> new_tester(int P, const trait_background& b, const permutation_table* table = nullptr);

}  // namespace BackgroundFunc
