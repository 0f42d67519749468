/*
 * Checks the helpers that read numbers from tokens and those that cut a data file into records and
 * fields. The number tests use tables of text and expected value, and separate lenient reading of
 * a leading number from strict reading of a whole token. The splitter and the keyword search are
 * instead compared with their StrFunc counterparts on the same input, so a change to separators or
 * comment handling on one side must be made on the other too.
 */
#include "input/parse_func.h"
#include "input/record_func.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "input/str_func.h"

TEST(ParseFunc, LeadingNumbers) {
    struct int_case {
        const char* text;
        long long want;
    };
    // Reading stops at the first character that does not fit, so "1.9" gives 1, and a text without
    // leading digits gives 0. A result of 0 therefore does not show that a number was there.
    for (const auto& c : std::vector<int_case>{{"12", 12},
                                               {"12abc", 12},
                                               {"-3", -3},
                                               {"+7", 7},
                                               {"abc", 0},
                                               {"", 0},
                                               {"1.9", 1},
                                               {"2147483647", 2147483647}}) {
        EXPECT_EQ(ParseFunc::leading_int(c.text), c.want) << c.text;
    }
    // Too large for an int: outside the valid range, and no wrap-around.
    EXPECT_FALSE(ParseFunc::valid_count(ParseFunc::leading_int("2147483648"), 1));
    // These digits do not fit in a long long either, yet the result must still fall outside the
    // valid range, with either sign.
    EXPECT_FALSE(ParseFunc::valid_count(ParseFunc::leading_int("99999999999999999999999999"), 1));
    EXPECT_FALSE(ParseFunc::valid_count(ParseFunc::leading_int("-99999999999999999999999999"), 1));
    EXPECT_TRUE(ParseFunc::valid_count(ParseFunc::leading_int("2147483647"), 1));

    struct double_case {
        const char* text;
        double want;
    };
    // Narrower than strtod: "0x1A", "inf" and "nan" give 0, not 26 or special values. An exponent
    // mark without digits is left out, so "1e" is 1.
    for (const auto& c : std::vector<double_case>{{"2.5", 2.5},
                                                  {"2.5cM", 2.5},
                                                  {"1e2", 100},
                                                  {".5", 0.5},
                                                  {"-0.25", -0.25},
                                                  {"+3", 3},
                                                  {"abc", 0},
                                                  {".", 0},
                                                  {"0x1A", 0},
                                                  {"inf", 0},
                                                  {"nan", 0},
                                                  {"1e", 1},
                                                  {"", 0}}) {
        EXPECT_EQ(ParseFunc::leading_double(c.text), c.want) << c.text;
    }
    // Overflow gives infinity and underflow gives 0; neither is reported as a failure.
    EXPECT_TRUE(std::isinf(ParseFunc::leading_double("1e999")));
    EXPECT_EQ(ParseFunc::leading_double("1e-999"), 0);
}

TEST(ParseFunc, WholeNumbers) {
    // Only a token that is a number from its first character to its last.
    struct whole_case {
        const char* text;
        bool whole;
        double want;
    };
    for (const auto& c : std::vector<whole_case>{
             {"2.5", true, 2.5}, {"-0.25", true, -0.25}, {"+3", true, 3},   {".5", true, 0.5},   {"5.", true, 5},
             {"1e2", true, 100}, {"-45E-1", true, -4.5}, {"0", true, 0},    {"12abc", false, 0}, {"2.5cM", false, 0},
             {"NA", false, 0},   {"nan", false, 0},      {"inf", false, 0}, {"-inf", false, 0},  {"1e", false, 0},
             {"0x1A", false, 0}, {"1,5", false, 0},      {"--1", false, 0}, {"-", false, 0},     {".", false, 0},
             {"", false, 0}}) {
        // No accepted case expects -1, so a call that returns true without setting v is caught.
        // After a refusal v is not checked.
        double v = -1;
        EXPECT_EQ(ParseFunc::whole_double(c.text, v), c.whole) << c.text;
        if (c.whole) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
    double v = 0;
    // Too large is still a whole number, so true does not promise a finite value.
    EXPECT_TRUE(ParseFunc::whole_double("1e999", v));
    EXPECT_TRUE(std::isinf(v));
}

TEST(RecordFunc, SplitMatchesTheFileTokenizer) {
    // Every byte value, in runs and alone, against StrFunc::tokenize.
    std::vector<std::string> lines = {"", ";;;", " ,a,,b ;\tc\r\n", "x\x01y\x7fz\xff", "A1 B2;C3,D4\tE5\nF6"};
    std::string all;
    for (int c = 0; c < 256; ++c) {
        all.push_back(static_cast<char>(c));
        // The letter after each byte makes a separator stand alone between two fields, while any
        // other byte joins its neighbours. The zero byte is included, so the length of the string
        // must be used, not a terminator.
        all.push_back('k');
    }
    lines.push_back(all);
    for (const auto& line : lines) {
        std::vector<std::string> want;
        const int n = StrFunc::tokenize(line, StrFunc::file_separators, want);
        std::vector<std::string_view> got;
        // The counts must agree before got[i] and want[i] are indexed together.
        ASSERT_EQ(RecordFunc::split(line, got), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(got[i]), want[i]);
    }
}

TEST(RecordFunc, RecordsEndAtSemicolons) {
    std::istringstream in("a b;\nc\nd; ;e");
    std::string r;
    std::vector<std::string> got;
    while (RecordFunc::next_record(in, r)) got.push_back(r);
    // Only the semicolon ends a record: line breaks stay inside it, a blank record is kept, and
    // the last one needs no semicolon.
    EXPECT_EQ(got, (std::vector<std::string>{"a b", "\nc\nd", " ", "e"}));
}

TEST(RecordFunc, KeywordSearchMatchesTheTextHelper) {
    // Same answer and same position afterwards as StrFunc::find_keyword.
    const std::vector<std::string> texts = {
        "a b *TraitBegin* rest",
        "# *TRAITBEGIN* skipped\n*traitbegin*;x",
        "#x *TRAITBEGIN*\n",
        "\t,;*TraitBegin*,more\r\nnext",
        "\x01*TRAITBEGIN*\x02tail",
        "x*TRAITBEGIN* *TRAITBEGIN*y end",
        "# only a comment",
        "#",
        "",
        "   \n\r\n",
        "word # *TRAITBEGIN*\nA;B *TRAITBEGIN*",
        "*TRAITBEGIN*",
    };
    for (const auto& text : texts) {
        // Searching consumes the stream, so each helper gets its own copy.
        std::istringstream a(text), b(text);
        const bool fa = StrFunc::find_keyword(a, "*TraitBegin*");
        const bool fb = RecordFunc::find_keyword(b, "*TraitBegin*");
        EXPECT_EQ(fa, fb) << text;
        if (fa && fb) {
            std::string ra, rb;
            // No text here contains a zero byte, so this reads all that is left, and equal
            // remainders mean equal positions.
            std::getline(a, ra, '\0');
            std::getline(b, rb, '\0');
            EXPECT_EQ(ra, rb) << text;
        }
    }
}
