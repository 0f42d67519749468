// Interaction selection on columns crossed with the environments.
#include "selection/mk_slct_ie.h"

mk_slct_IE::mk_slct_IE(const data& population) : mk_slct(population), mk_slct_I(population), mk_slct_E(population) {}

mk_slct_IE::~mk_slct_IE() = default;
