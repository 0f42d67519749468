// The result of a trait: the stored value, handed out and replaced whole.
#include "mapping/trait_result.h"

#include "mapping/mcim.h"
#include "mapping/mcim_i.h"

trait_result MCIM::get_result(int t) const {
    return t < static_cast<int>(results.size()) ? results[t] : trait_result();
}

void MCIM::set_result(int t, trait_result r) { results.at(t) = std::move(r); }

trait_result MCIM_I::get_result(int t) const {
    trait_result out = MCIM::get_result(t);
    // An epistasis analysis has an epistasis result, empty before the search.
    if (!out.epistasis) out.epistasis.emplace();
    return out;
}
