// Every message of the model classes, with the call that raises it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "models/hend3_mt.h"
#include "models/hend3_permu.h"
#include "models/hend3_st.h"
#include "models/mixed_model.h"

namespace {

// Every case works with these four observations. Importing them sets the length that later columns
// must have, so the mismatch cases only need columns of two or three entries. A Mat lists columns:
// ones4 is one column of four rows, and groups4 is two columns of four rows.
const Vec y4 = {1, 2, 4, 7};
const Mat ones4 = {Vec(4, 1.0)};
const Mat groups4 = {{1, 1, 0, 0}, {0, 0, 1, 1}};

// The import comes first because the pushes check their lengths against it. No variance is
// estimated here, so a case that needs one runs minque1 itself.
mixed_model filled() {
    mixed_model m;
    m.import(y4);
    m.push_back_X(ones4);
    m.push_back_U(groups4);
    return m;
}

// Each raise builds its own model, so no case depends on the state another one left behind.
struct MessageCase {
    const char* message;
    std::function<void()> raise;
};

TEST(ModelMessages, EachMessageComesFromItsCall) {
    const MessageCase cases[] = {
        {"Y is a empty vector! Hend3_ST::init",
         [] {
             Hend3_ST h;
             h.init(Vec());
         }},
        {"Y is a empty vector! Hend3_MT::init",
         [] {
             Hend3_MT h;
             h.init(Vec());
         }},
        {"The size of Y and _n mismatch! Hend3_MT::init",
         [] {
             Hend3_MT h;
             h.init(y4);
             // The first init fixed the length at 4, so this second response of 2 values is the
             // one that fails.
             h.init(Vec{1, 2});
         }},
        {"Illegal operation! Hend3_ST::PopBackX",
         [] {
             Hend3_ST h;
             h.init(y4);
             h.PushBackX(ones4);
             // One column was pushed, so removing two asks for more than there is.
             h.PopBackX(2);
         }},
        {"Can not inverse this matrix! mat_function::inverse_svdcmp",
         [] {
             Hend3_ST h;
             h.init(y4);
             // Without a pushed column the base fit fails inside the matrix inverse, so the
             // message names that function and not Hend3_ST.
             h.FitBase();
         }},
        {"\"Y\" is a empty vector! mixed_model::import", [] { mixed_model().import(Vec()); }},
        {"\"X\" is empty! mixed_model::push_back_X",
         [] {
             mixed_model m;
             m.import(y4);
             m.push_back_X(Mat());
         }},
        {"The size of \"X\" and \"_n\" mismatch! mixed_model::push_back_X",
         [] {
             mixed_model m;
             m.import(y4);
             m.push_back_X(Mat{{1, 1}});
         }},
        {"The size of \"X_col\" and \"_n\" mismatch! mixed_model::push_back_X",
         [] {
             mixed_model m;
             m.import(y4);
             m.push_back_X(Vec{1, 1, 1});
         }},
        {"Empty Ui! mixed_model::push_back_U",
         [] {
             mixed_model m;
             m.import(y4);
             m.push_back_U(Mat());
         }},
        {"The row number of \"Ui\" and \"_n\" mismatch! mixed_model::push_back_U",
         [] {
             mixed_model m;
             m.import(y4);
             m.push_back_U(Mat{{1, 0}});
         }},
        {"No variance found! mixed_model::var_cmp", [] { mixed_model().var_cmp(); }},
        {"\"pos\" exceed the size of \"_b\"! mixed_model::output_b",
         [] {
             mixed_model m = filled();
             m.minque1();
             m.fixed_gls();
             double b, se, p;
             // The model has one fixed column, so position 0 is the only valid one and 1 is the
             // first beyond it.
             m.output_b(1, b, se, p);
         }},
        {"pos exceed the size of _e! mixed_model::output_e",
         [] {
             mixed_model m = filled();
             m.minque1();
             m.blup();
             Vec e, se, p;
             m.output_e(2, e, se, p);
         }},
        {"Illegal method option of variance estimation!",
         [] {
             mixed_model m = filled();
             m._var_method = static_cast<variance_method>(4);  // a code no method has
             // Four samples would also be too few, as the last case shows, so this message proves
             // that the method code is checked before the sample count.
             m.jackknife(false, 1);
         }},
        {"Illegal method option for random prediction!",
         [] {
             mixed_model m = filled();
             m._pred_method = static_cast<prediction_method>(3);  // a code no method has
             // Predictions have to be requested here, since the bad code concerns the prediction
             // method.
             m.jackknife(true, 1);
         }},
        {"Too few jackknife sampling times!",
         [] {
             mixed_model m = filled();
             m.jackknife(false, 1);  // four observations, four samples
         }},
    };
    for (const MessageCase& c : cases) {
        try {
            c.raise();
            // Reached only if raise returned normally.
            ADD_FAILURE() << "no throw for: " << c.message;
        } catch (const char* msg) {
            // Converting to std::string compares the text; two plain char pointers would be
            // compared by address.
            EXPECT_EQ(std::string(msg), c.message);
        }
    }
}

}  // namespace
