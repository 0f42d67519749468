/*
 * Compares files by identity instead of by spelling, first to keep the output names apart from the
 * inputs, then passes the names to be written to check_result_targets.
 */
#include "driver/safe_files.h"

#include <sys/stat.h>

#include "driver/run_record.h"
#include "mapping/result_writer.h"

bool same_file(const std::string& a, const std::string& b) {
    // Inode numbers are unique only within one device, so both fields must match; stat follows
    // symbolic links, so a link equals its target.
    struct stat sa {};
    struct stat sb {};
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void check_output_names(const std::string& result_file, const std::vector<std::pair<std::string, std::string>>& inputs,
                        bool predict) {
    // The prediction name is compared with the inputs even when predict is false.
    const std::string outputs[] = {result_file, heritability_file_name(result_file), prediction_file_name(result_file),
                                   run_record_name(result_file), failed_run_record_name(result_file)};
    for (const std::string& output : outputs) {
        for (const auto& input : inputs) {
            if (same_file(output, input.second))
                throw "The result file \"" + output + "\" is the same file as the " + input.first + "!";
        }
    }
    std::vector<std::string> written = result_file_names(result_file, predict);
    written.push_back(run_record_name(result_file));
    written.push_back(failed_run_record_name(result_file));
    check_result_targets(written);
}
