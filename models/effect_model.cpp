// Terms of an effect model and their estimates read by handle.
#include "models/effect_model.h"

effect_model::effect_model(const Vec& y, const column_crossing& interactions) : interactions_(interactions) {
    model_.import(y);
}

effect_model::term effect_model::add_fixed(const Vec& column) {
    term out;
    out.fixed = model_.p();
    model_.push_back_X(column);
    return out;
}

effect_model::term effect_model::add_random(const Mat& columns) {
    term out;
    out.random = model_.k();
    model_.push_back_U(columns);
    return out;
}

effect_model::term effect_model::add_effect(const Vec& column) {
    term out = add_fixed(column);
    if (interactions_.is_identity()) return out;
    const Vec* const one[1] = {&column};
    interactions_.apply(one, 1, crossed_);
    out.random = add_random(crossed_).random;
    return out;
}

effect_model::estimate effect_model::read(const term& t) const {
    // The model counts its results from the end (the last fixed column, the
    // residual); the handles count from the front.
    estimate out;
    out.df = model_._t_df;
    if (t.fixed >= 0) {
        model_.output_b(static_cast<int>(model_._b.size()) - 1 - t.fixed, out.b, out.se, out.p);
        const std::size_t i = static_cast<std::size_t>(t.fixed);
        if (i < model_._b_t.size()) out.t = model_._b_t[i];
    }
    if (t.random >= 0) {
        model_.output_e(model_.k() - t.random, out.levels, out.levels_se, out.levels_p);
        const std::size_t i = static_cast<std::size_t>(t.random);
        if (i < model_._e_t.size()) out.levels_t = model_._e_t[i];
        if (i < model_._var.size()) out.var = model_._var[i];
    }
    return out;
}
