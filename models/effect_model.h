// A mixed model assembled term by term. Adding a term (the mean, an effect
// column, a random factor) returns a handle; after the fit the estimates,
// standard errors, p-values and interaction levels of the term are read
// through its handle, whatever the terms added before or after it.
//
// Effects: an effect is one fixed column; when the model crosses its effects
// with levels (the environment indicators of a trait), each effect also gets
// its interaction with the levels as one random factor of one level each
// (column_crossing of the effect column), whose predictions are the effect's
// interaction levels.
//
// Use: effect_model m(y, interactions); handles from add_*; set the method
// members of m.model() and run its procedure (gibbs_sampling, jackknife);
// read(handle).
#pragma once

#include "models/mixed_model.h"
#include "numeric/column_crossing.h"
#include "numeric/types.h"

class effect_model {
public:
    // Handle of a term: its fixed column and its random factor, each -1 when
    // the term has none.
    struct term {
        int fixed = -1;
        int random = -1;
    };
    // What the fit gives for a term: the fixed estimate with its standard
    // error and p-value (0, 0, 1 without a fixed part; a missing standard
    // error or p-value reads as 0 and 1), and per level of the random factor
    // its prediction and p-value (empty without a random part, or when the
    // procedure gave none).
    // Beside them, for the record of the run: the t statistic of the fixed
    // estimate and of every level (0 where none) with their degrees of
    // freedom, the standard error of every level, and the variance component
    // of the random part (0 without one).
    struct estimate {
        double b = 0, se = 0, p = 1;
        Vec levels, levels_p;
        double t = 0, df = 0;
        Vec levels_se, levels_t;
        double var = 0;
    };

    // The response y; `interactions` crosses every effect with its levels
    // (the identity: effects without interactions). The level columns must
    // outlive the builder.
    explicit effect_model(const Vec& y, const column_crossing& interactions = column_crossing());

    // One fixed column (the mean, or any column without interactions).
    term add_fixed(const Vec& column);
    // One random factor with a level per column.
    term add_random(const Mat& columns);
    // One effect: its fixed column, and with crossed interactions its random
    // interaction factor. Throws as column_crossing::apply.
    term add_effect(const Vec& column);

    mixed_model& model() { return model_; }
    const mixed_model& model() const { return model_; }

    // The estimates of a term of this model after the fit.
    estimate read(const term& t) const;

private:
    mixed_model model_;
    column_crossing interactions_;
    Mat crossed_;  // scratch of add_effect
};
