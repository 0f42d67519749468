// The record of a finished analysis: every number the analysis computed for
// its traits, at full precision, as tab-separated tables written into the
// folder RESULT.record beside the result file (result_writer.h puts it in
// place with the other result files).
//
// Every table has one header line and one row per item; cells are separated
// by one tab; numbers are the shortest text that reads back to the same
// double (std::to_chars); a missing value is NA; logical cells are TRUE or
// FALSE; environments carry the labels of the data file. The column names
// and their meaning are listed in docs/tables.md. The tables:
//   traits.tsv               one row per trait: the analysis, the degrees of
//                            freedom, the critical value, the mean and the
//                            phenotypic variances
//   thresholds.tsv           critical F, p and LOD at 10 %, 5 % and 1 % and at
//                            the run's level, per trait and scan
//   qtl.tsv                  one row per QTL of the final model, with the
//                            joint test of its effects and levels and why
//                            its row is left out of the result file's table
//   qtl_effects.tsv          one row per QTL and effect, and per QTL, effect
//                            and environment level
//   pairs.tsv                one row per epistatic pair of the final model
//                            (with the same joint test)
//   epistasis_effects.tsv    one row per pair and effect (and level)
//   profile.tsv              one row per position of the 1D scan
//   model_variances.tsv      one row per variance component of the final
//                            effect model
// A new column goes at the end of its table, so readers that pick columns by
// name keep working.
#pragma once

#include <string>
#include <vector>

class MCIM;

struct record_file {
    std::string name;  // file name within the record folder
    std::string text;  // the whole table
};

// The tables of the record of `mapping` after its run (estimate_effects done).
std::vector<record_file> result_record(const MCIM& mapping);

// The column names the record's tables share, in their order: those of a
// locus (suffixed _i and _j for the loci of a pair), those of an effect or
// level row, and the joint test of a QTL or pair row. harrowvine-tables
// writes its tables with the same names.
namespace RecordColumns {
// The file names of the record's tables, in the order result_record gives them.
const std::vector<std::string>& tables();
const std::vector<std::string>& locus();
const std::vector<std::string>& effect();
const std::vector<std::string>& joint();
}  // namespace RecordColumns

// Name of the record folder of a result file: RESULT.record
std::string record_folder_name(const std::string& result_name);

// The shortest text that reads back to v; "NA" for NaN and for infinities.
std::string record_number(double v);

// "Ch3@47.0": the chromosome name, "@", the position on the chromosome (cM)
// with one decimal.
std::string qtl_label(const std::string& chromosome, double position);
