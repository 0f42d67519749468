// The background of every test and model of a trait: its values, the
// population mean, and the replication and environment factors when the data
// have several of them. The interval selector and the mapping objects each
// keep their own copy and build their testers from it.
#pragma once

#include <initializer_list>
#include <memory>

#include "numeric/types.h"

class data;
class Hend3_ST;
class permutation_table;

namespace BackgroundFunc {

// Fills the background of trait t: y = the values of its present
// observations; X_mean = one column of 1.0; U_rep = replication indicators
// when rep_num > 1 (else left empty); U_env = environment indicators when
// env_num > 1 (else left empty). Columns run over the present observations.
void load_trait(const data& pop, int t, int rep_num, int env_num, Vec& y, Mat& X_mean, Mat& U_rep,
                Mat& U_env);

// A tester of y with the given factors pushed in order (null entries are
// skipped): a plain one when P <= 0, a permutation tester with P shuffles
// otherwise. y and the factors are referenced, not copied, and must outlive it.
// `table` (optional, for permutation testers) holds the shuffle positions for
// y's length and P, so the shuffled copies are looked up instead of drawn
// (the same copies); it must outlive the tester's FitBase.
std::unique_ptr<Hend3_ST> new_tester(int P, const Vec& y, std::initializer_list<const Mat*> factors,
                                     const permutation_table* table = nullptr);

}  // namespace BackgroundFunc
