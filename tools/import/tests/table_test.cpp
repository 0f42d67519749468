// Tables as spreadsheets export them: the separator told from the first row,
// quoted cells, row numbers that count file lines, and the faults named by
// row and column.
#include <gtest/gtest.h>

#include "tools/import/import_error.h"
#include "tools/import/table.h"
#include "tools/import/tests/import_test_support.h"

using namespace import_test;
using hv_import::read_table;

// The texts go through one file in turn, each overwriting the last, and separator, header, cells
// and starting lines are compared. Messages quote those line numbers, so they must count lines of
// the file and not rows kept.
TEST(ImportTable, SeparatorQuotesAndRows) {
    const fs::path dir = scratch_dir();
    struct table_case {
        const char* what;
        std::string text;
        char separator;
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
        std::vector<long> row_numbers;
    };
    const std::vector<table_case> cases = {
        {"comma", "a,b,c\n1,2,3\n", ',', {"a", "b", "c"}, {{"1", "2", "3"}}, {2}},
        {"tab, blanks kept inside a cell", "a\tb c\tc\n1\t2 2\t3\n", '\t', {"a", "b c", "c"}, {{"1", "2 2", "3"}}, {2}},
        {"semicolon with decimal commas", "a;b\n1,5;2,5\n", ';', {"a", "b"}, {{"1,5", "2,5"}}, {2}},
        {"line ends of both kinds, blanks trimmed", "a , b\r\n 1 ,2 \r\n", ',', {"a", "b"}, {{"1", "2"}}, {2}},
        {"quotes: separators, doubled quotes, a line end",
         "\"a,1\",b\n\"x \"\"y\"\"\",\"two\nlines\"\n3,4\n",
         ',',
         {"a,1", "b"},
         {{"x \"y\"", "two\nlines"}, {"3", "4"}},
         {2, 4}},
        {"empty rows skipped, short rows padded, byte-order mark",
         "\xEF\xBB\xBF"
         "a,b,c\n\n,,\n1\n",
         ',',
         {"a", "b", "c"},
         {{"1", "", ""}},
         {4}},
        {"no line end at the end", "a,b\n1,2", ',', {"a", "b"}, {{"1", "2"}}, {2}},
    };
    for (const auto& c : cases) {
        const auto t = read_table(write_file(dir / "t.csv", c.text));
        EXPECT_EQ(t.separator, c.separator) << c.what;
        EXPECT_EQ(t.header.cells, c.header) << c.what;
        // Stops here on a wrong count, since the loop below indexes t.rows by the expected rows.
        ASSERT_EQ(t.rows.size(), c.rows.size()) << c.what;
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            EXPECT_EQ(t.rows[r].cells, c.rows[r]) << c.what;
            EXPECT_EQ(t.rows[r].row, c.row_numbers[r]) << c.what;
        }
    }
}

TEST(ImportTable, FaultsNameTheFileRowAndColumn) {
    const fs::path dir = scratch_dir();
    const std::string file = (dir / "t.csv").string();
    struct fault_case {
        const char* what;
        std::string text;
        std::string message;
    };
    // The open quote swallows the rest of the file, yet row 3 is named, where it began; one
    // finished cell before it makes column 2.
    const std::vector<fault_case> cases = {
        {"more cells than the header", "a,b\n1,2\n1,2,3\n",
         file + ", row 3, column 3: the row has more cells than the header row (2)"},
        {"quote never closed", "a,b\n1,2\n3,\"4\n5\n", file + ", row 3, column 2: a quoted cell is never closed"},
        {"no rows", "\n , \n", file + ": the file has no rows"},
    };
    for (const auto& c : cases) {
        write_file(file, c.text);
        std::string message;
        try {
            read_table(file);
        } catch (const hv_import::import_error& e) {
            message = e.what();
        }
        // message stays empty when nothing is thrown, so a fault that goes unnoticed fails here
        // too.
        EXPECT_EQ(message, c.message) << c.what;
    }
    // An absent file can not be a case above, as the loop writes the file first.
    std::string message;
    try {
        read_table((dir / "absent.csv").string());
    } catch (const hv_import::import_error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, (dir / "absent.csv").string() + ": can not open the file");
}
