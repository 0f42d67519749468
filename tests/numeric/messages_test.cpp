// Every failure of the numerical library, with its exact text, thrown as a
// plain C string.
#include "numeric/f_dist.h"
#include "numeric/fdr.h"
#include "numeric/incomplete_beta.h"
#include "numeric/inverse.h"
#include "numeric/mat_func.h"
#include "numeric/multi_multiply.h"
#include "numeric/shuffle.h"
#include "numeric/svd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The call is stored and not run while the list is built, so that its exception is raised inside
// the try block of the loop. The text is a std::string, so messages are compared by content and
// not by address.
struct MessageCase {
    std::string message;
    std::function<void()> call;
};

}  // namespace

TEST(Messages, EveryFailureThrowsItsText) {
    // The lambdas capture these by reference, so they are declared before the list and live until
    // the loop has ended. The cases share them, and none relies on what an earlier one left there.
    Mat out;
    Vec vout;
    Vec w(2);
    Mat v(2, Vec(2));
    const std::vector<MessageCase> cases = {
        {"Empty vector! MatFunc::vec_multiply", [] { MatFunc::vec_multiply({}, {1}); }},
        {"Two vector mismatch! MatFunc::vec_multiply",
         [] {
             // Both vectors have elements, so the check for an empty vector passes and the length
             // check is the one that fails.
             MatFunc::vec_multiply({1, 2, 3}, {1, 2});
         }},
        {"Empty vector! MatFunc::comp_product", [&] { MatFunc::comp_product({}, {}, vout); }},
        {"Two vector mismatch! MatFunc::comp_product",
         [&] {
             MatFunc::comp_product({1}, {1, 2}, vout);
         }},
        {"The column number of A matrix is zero! MatFunc::At_A", [&] { MatFunc::At_A({}, out); }},
        {"The row number of A matrix is zero! MatFunc::At_A", [&] { MatFunc::At_A({{}}, out); }},
        {"Empty matrix! MatFunc::At_B_A", [] { MatFunc::At_B_A({1}, {}); }},
        {"B is not square matrix! MatFunc::At_B_A",
         [] {
             // The vector has as many elements as B has inner vectors, two, so only the shape of
             // B, two by three, is wrong.
             MatFunc::At_B_A({1, 2}, {{1, 2, 3}, {4, 5, 6}});
         }},
        {"The size of matrix and vector mismatch! MatFunc::At_B_A",
         [] {
             // B is square here, and only the vector's length of 1 against 2 is wrong.
             MatFunc::At_B_A({1}, {{1, 0}, {0, 1}});
         }},
        {"Empty matrix! mat_funcion::multi_multiply!", [&] { mat_funcion::multi_multiply({}, out); }},
        {"Empty matrix! mat_funcion::multi_multiply", [&] { mat_funcion::multi_multiply({Mat{}}, out); }},
        {"Not square matrix! mat_funcion::multi_multiply",
         [&] {
             // A single factor has nothing to be multiplied with, yet its shape is still checked.
             mat_funcion::multi_multiply({Mat{{1, 2}}}, out);
         }},
        {"Matrices size not equal! mat_funcion::multi_multiply",
         [&] {
             // The second factor is not square either, but the expected text is the one about
             // sizes: the factor sizes, 1 and 2, are compared before its shape.
             mat_funcion::multi_multiply({Mat{{1}}, Mat{{1}, {2}}}, out);
         }},
        {"Not square matrix! mat_funcion::multi_multiply",
         [&] {
             // Both factors have two inner vectors and the first of each has length 2. Only the
             // last one, of length 1, is wrong, so the check has to look at more than the first.
             mat_funcion::multi_multiply({Mat{{1, 0}, {0, 1}}, Mat{{1, 0}, {0}}}, out);
         }},
        {"Empty vector! MatFunc::coeff_X", [&] { MatFunc::coeff_X({}, out); }},
        {"The sizes of the vector and the matrix mismatch! MatFunc::coeff_interaction",
         [&] {
             MatFunc::coeff_interaction(Vec{1, 2}, Mat{{1, 2, 3}}, out);
         }},
        {"Empty matrix! MatFunc::interact_coeff", [&] { MatFunc::coeff_interaction(Mat{}, Mat{{1}}, out); }},
        {"Empty matrix! MatFunc::interact_coeff", [&] { MatFunc::coeff_interaction(Mat{{1}}, Mat{}, out); }},
        {"The two matrices mismatch! MatFunc::coeff_interaction",
         [&] {
             // The column counts of the two matrices may differ; it is their lengths, 2 and 1,
             // that must agree.
             MatFunc::coeff_interaction(Mat{{1, 2}}, Mat{{1}}, out);
         }},
        {"Can not SVD this matrix! nr_function::svdcmp",
         [&] {
             Mat a;
             nr_function::svdcmp(a, w, v, 1e-8);
         }},
        {"Can not inverse this matrix! mat_function::inverse_svdcmp",
         [] {
             // An empty matrix and, in the next case, one that is not square are reported with the
             // same text.
             Mat a;
             mat_function::inverse_svdcmp(a, 1e-8);
         }},
        {"Can not inverse this matrix! mat_function::inverse_svdcmp",
         [] {
             Mat a{{1, 2, 3}, {4, 5, 6}};
             mat_function::inverse_svdcmp(a, 1e-8);
         }},
        {"The size of vector to be shuffled should not be less than 2! MatFunc::ShuffleVec",
         [&] { MatFunc::ShuffleVec({1.0}, 0, out); }},
        {"Bad x in routine betai!", [] { betai(2, 3, 1.5); }},
        {"Bad x in routine betai!", [] { betai(2, 3, -1e-300); }},
        {"Bad x in routine betai!", [] { StatFunc::FProb(3, 10, -0.5); }},
        {"Invalid size! StatFunc::ControlFDR", [] { StatFunc::ControlFDR({0.01}, 0.05); }},
    };
    // The type of the exception is checked along with its text: a std::string with the right words
    // would end in the last handler and fail. ADD_FAILURE does not stop the test, so one bad case
    // does not hide the others.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no throw, expected: " << c.message;
        } catch (const char* m) {
            EXPECT_EQ(std::string(m), c.message);
        } catch (...) {
            ADD_FAILURE() << "not a C string, expected: " << c.message;
        }
    }
}

// A caller that catches the message can go on using its matrices. This matters most for
// inverse_svdcmp, whose argument is both the input and the place of the result.
TEST(Messages, ChecksComeBeforeTheOutputIsTouched) {
    Mat out{{42}};
    EXPECT_ANY_THROW(MatFunc::coeff_interaction(Mat{{1, 2}}, Mat{{1}}, out));
    EXPECT_EQ(out, (Mat{{42}}));
    Mat a{{1, 2}};
    EXPECT_ANY_THROW(mat_function::inverse_svdcmp(a, 1e-8));
    EXPECT_EQ(a, (Mat{{1, 2}}));
}
