/*
 * Checks the text helpers of the input code: splitting a line at separators, changing and ignoring
 * case, taking the parts around an equals sign, finding a keyword in a stream and making text
 * printable. The tests work on literals and string streams alone, so they need no files and share
 * no state.
 */
#include "input/str_func.h"

#include <gtest/gtest.h>

#include <sstream>

using StrFunc::tokenize;

TEST(Tokenize, TableOfLines) {
    using V = std::vector<std::string>;
    struct Case {
        std::string line, sep;
        V want;
    };
    const std::vector<Case> cases = {
        {" ,a,,b ;\tc\r\n", StrFunc::file_separators, V{"a", "b", "c"}},
        {"12x34", StrFunc::cross_separators, V{"12", "34"}},
        {"A-B-C", StrFunc::cross_separators, V{"A", "B", "C"}},
        {"AB", StrFunc::cross_separators, V{"AB"}},
        {"ab\xC3z", StrFunc::file_separators, V{"ab", "z"}},
        {";;;", StrFunc::file_separators, V{}},
        {"one\ttwo", " ", V{"one\ttwo"}},
    };
    for (const auto& c : cases) {
        // The old entry must be gone afterwards, also for ";;;", which gives no tokens and an
        // empty list.
        std::vector<std::string> t{"stale"};
        const int n = tokenize(c.line, c.sep, t);
        EXPECT_EQ(n, static_cast<int>(c.want.size())) << c.line;
        EXPECT_EQ(t, c.want) << c.line;
    }
}

// Unlike a line of separators, an empty line returns 0 without clearing the list, so callers must
// go by the returned count and not by the list's size.
TEST(Tokenize, EmptyLineLeavesListAlone) {
    std::vector<std::string> t{"keep"};
    EXPECT_EQ(tokenize("", " ", t), 0);
    EXPECT_EQ(t.size(), 1u);
}

TEST(ToUpper, OnlyLettersChange) {
    std::string s = "az09{|}~_#\xE9m";
    EXPECT_EQ(StrFunc::to_upper(s), "AZ09{|}~_#\xE9M");
    EXPECT_TRUE(StrFunc::equal_nocase("_sl_Qtl", "_SL_QTL"));
    EXPECT_FALSE(StrFunc::equal_nocase("ab", "abc"));
}

TEST(Eq, BeforeAndAfter) {
    EXPECT_EQ(StrFunc::before_eq("P1=A"), "P1");
    EXPECT_EQ(StrFunc::after_eq("P1=A"), "A");
    EXPECT_EQ(StrFunc::before_eq("a=b=c"), "a");
    // With several equals signs before_eq stops at the first and after_eq starts behind the last,
    // so the middle part "b" is in neither.
    EXPECT_EQ(StrFunc::after_eq("a=b=c"), "c");
    EXPECT_EQ(StrFunc::before_eq("abc"), "");
    EXPECT_EQ(StrFunc::after_eq("abc"), "");
    EXPECT_EQ(StrFunc::after_eq("P1="), "");
}

TEST(FindKeyword, CommentsAndGluedSeparators) {
    {
        // The first keyword stands behind a # and is skipped with the rest of its line. The match
        // on the next line also consumes the glued semicolon, so the following read gives "rest".
        std::istringstream in("x # *TraitBegin* skipped\n*traitbegin*; rest");
        ASSERT_TRUE(StrFunc::find_keyword(in, "*TRAITBEGIN*"));
        std::string next;
        in >> next;
        EXPECT_EQ(next, "rest");
    }
    {
        std::istringstream in("#*TraitBegin* y");
        EXPECT_FALSE(StrFunc::find_keyword(in, "*TRAITBEGIN*"));
    }
    {
        std::istringstream in("a b # key\nc");
        EXPECT_FALSE(StrFunc::find_keyword(in, "key"));
    }
}

TEST(Shown, ControlBytesAreEscapedAndLongTextsCut) {
    // The limit counts bytes of the original text, not of the escaped one: four zero bytes with
    // limit 2 show two escapes, then the full size. Texts holding zero bytes are built with an
    // explicit length, as a plain literal would end at the first one.
    const struct {
        std::string text;
        std::size_t limit;
        std::string want;
    } cases[] = {
        {"plain text, tabs\tand\nline ends", std::string::npos, "plain text, tabs\tand\nline ends"},
        {std::string("map\0x.txt", 9), std::string::npos, "map\\0x.txt"},
        {"a\x1b[2Jb\x7f\r", std::string::npos, "a\\x1B[2Jb\\x7F\\x0D"},
        {"\xc3\xa9t\xc3\xa9", std::string::npos, "\xc3\xa9t\xc3\xa9"},  // bytes above 127 stay
        {"abcdef", 3, "abc... (6 bytes)"},
        {"abc", 3, "abc"},
        {std::string("\0\0\0\0", 4), 2, "\\0\\0... (4 bytes)"},
    };
    for (const auto& c : cases) EXPECT_EQ(StrFunc::shown(c.text, c.limit), c.want) << c.text;
}
