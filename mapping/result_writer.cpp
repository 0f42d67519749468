#include "mapping/result_writer.h"

#include <cstdio>
#include <fstream>

#include "mapping/mcim.h"

namespace {

std::string write_failure(const std::string& name)
{
    return "Can not write the result file \"" + name + "\"!";
}

std::string create_failure(const std::string& name)
{
    return "Can not create the result file \"" + name + "\"!";
}

enum class write_status { done, not_created, not_written };

std::string temporary_name(const std::string& name)
{
    return name + ".partial";
}

// Writes `temp` with `fill` and reports whether the file could be created and
// the stream stayed good through writing and closing (a full disk shows at the
// final flush).
template <typename Fill>
write_status write_checked(const std::string& temp, Fill fill)
{
    std::ofstream os(temp, std::ios::out | std::ios::trunc);
    if (!os) return write_status::not_created;
    fill(os);
    os.close();
    return os.fail() ? write_status::not_written : write_status::done;
}

std::string failure(write_status status, const std::string& name)
{
    return status == write_status::not_created ? create_failure(name) : write_failure(name);
}

}  // namespace

std::string heritability_file_name(const std::string& result_name)
{
    return result_name + ".h2.txt";
}

void write_results(const MCIM& mapping, const std::string& result_name, int decimals, int width,
                   bool show_plot, bool show_selection)
{
    const std::string h2_name = heritability_file_name(result_name);
    const std::string result_temp = temporary_name(result_name);
    const std::string h2_temp = temporary_name(h2_name);

    const write_status result_status = write_checked(result_temp, [&](std::ostream& os) {
        mapping.output(os, decimals, width, show_selection, show_plot);
    });
    if (result_status != write_status::done) {
        std::remove(result_temp.c_str());
        throw failure(result_status, result_name);
    }
    const write_status h2_status =
        write_checked(h2_temp, [&](std::ostream& os) { mapping.output_heritability(os); });
    if (h2_status != write_status::done) {
        std::remove(result_temp.c_str());
        std::remove(h2_temp.c_str());
        throw failure(h2_status, h2_name);
    }
    if (std::rename(result_temp.c_str(), result_name.c_str()) != 0) {
        std::remove(result_temp.c_str());
        std::remove(h2_temp.c_str());
        throw write_failure(result_name);
    }
    if (std::rename(h2_temp.c_str(), h2_name.c_str()) != 0) {
        std::remove(h2_temp.c_str());
        throw write_failure(h2_name);
    }
}
