// A summary of a run for a person, made from its record (result_record.h):
// per trait the QTL and pairs found with their place, support interval, peak
// statistic, largest effect with its p-value and share of the phenotypic
// variance (a QTL or pair left out of the result file's effect table
// followed by a line with why and its joint test), and the files of the
// result. The program prints it on standard
// error at the end of an argument-form run; harrowvine-tables --summary
// prints the same from the record folder.
#pragma once

#include <string>
#include <vector>

#include "mapping/result_record.h"

// The tables of the record folder `folder`, by file name; throws the
// std::string "Can not read the record \"FOLDER\"!" when it has no traits.tsv
// or a table cannot be read.
std::vector<record_file> read_record(const std::string& folder);

// A table of the record as rows of cells: `header` names the columns.
struct record_table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    // The column of `name`, or -1.
    int column(const std::string& name) const;
};
// Parses the text of one table (a line per row, cells separated by tabs).
record_table parse_record_table(const std::string& text);

// The summary text of the result `result_name` with the record `record`;
// the files named are those of the result that exist: RESULT,
// RESULT.h2.txt, RESULT.pred.txt and the record folder.
std::string record_summary(const std::vector<record_file>& record, const std::string& result_name);
