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
    if (t.fixed >= 0) model_.output_b(static_cast<int>(model_._b.size()) - 1 - t.fixed, out.b, out.se, out.p);
    if (t.random >= 0) {
        Vec levels_se;  // the tables show no standard error of a level
        model_.output_e(model_.k() - t.random, out.levels, levels_se, out.levels_p);
    }
    return out;
}
