// The checked write of the result file and its companion heritability file.
#pragma once

#include <string>

class MCIM;

// Writes the result file `result_name` through mapping.output(os, decimals,
// width, show_selection, show_plot), the heritability and variance-component
// texts (mapping.output_heritability) into the companion file `result_name` +
// ".h2.txt" and, when superior_genotype_prediction is set in the mapping's
// options (mapping.get_options()), the predicted genotypes and crosses
// (write_predictions with those options, prediction_writer.h) into the
// companion file `result_name` + ".pred.txt" (without it, a
// prediction file of an earlier run under that name is removed once the
// other two are in place, so it cannot be taken for this run's).
//
// The record of the run (result_record.h) goes into the folder
// record_folder_name(result_name), RESULT.record, with the same care: its
// tables are written into a temporary folder of its own (the name with
// ".partial." and six random characters) and the folder is renamed into place
// with the files (a record folder of an earlier run is replaced); a failure
// names the folder in the message.
//
// Each file is first written under a temporary name of its own in the same
// directory (the name with ".partial." and six random characters appended,
// made with mkstemp, so runs that write the same result name at once never
// share one) and checked after writing and closing;
// only when all are complete are they renamed over their final names, so an
// interrupted or failed run never leaves a truncated file under any name.
// On failure the temporary files are removed and a std::string message naming
// the file that failed is thrown: "Can not create the result file \"NAME\"!"
// when it could not be created, "Can not write the result file \"NAME\"!" when
// writing, closing or renaming it failed.
//
// An interrupting signal (SIGINT, SIGTERM, SIGHUP) that arrives while the
// files are written is held back; the temporary files are then removed and the
// signal ends the process, so an interrupted run leaves no file behind.
void write_results(const MCIM& mapping, const std::string& result_name, int decimals, int width, bool show_plot,
                   bool show_selection);

// Checks that the result file `result_name` can be created, by creating and
// removing a temporary file in its folder as write_results does; throws
// "Can not create the result file \"NAME\"!" when it cannot.
void check_result_folder(const std::string& result_name);

// Writes `text` into the file `name` through a temporary file of its own and
// a rename, as write_results does; throws the std::string
// "Can not write the file \"NAME\"!" on failure, leaving no file behind.
void write_text_file(const std::string& name, const std::string& text);

// Name of the companion file of a result file.
std::string heritability_file_name(const std::string& result_name);
// Name of the prediction companion file of a result file.
std::string prediction_file_name(const std::string& result_name);
