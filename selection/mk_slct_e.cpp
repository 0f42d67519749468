// Interval columns crossed with the environments.
#include "selection/mk_slct_e.h"

mk_slct_E::mk_slct_E(const data& population) : mk_slct(population) { column_kind = columns::by_environment; }

mk_slct_E::~mk_slct_E() = default;
