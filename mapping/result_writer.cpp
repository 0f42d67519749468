#include "mapping/result_writer.h"

#include <cstdio>
#include <fstream>

#include "mapping/mcim.h"

namespace {

std::string write_failure(const std::string& name)
{
    return "Can not write the result file \"" + name + "\"!";
}

std::string temporary_name(const std::string& name)
{
    return name + ".partial";
}

// Writes `temp` with `fill` and reports whether the stream stayed good through
// writing and closing (a full disk shows at the final flush).
template <typename Fill>
bool write_checked(const std::string& temp, Fill fill)
{
    std::ofstream os(temp, std::ios::out | std::ios::trunc);
    if (!os) return false;
    fill(os);
    os.close();
    return !os.fail();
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

    if (!write_checked(result_temp, [&](std::ostream& os) {
            mapping.output(os, decimals, width, show_selection, show_plot);
        })) {
        std::remove(result_temp.c_str());
        throw write_failure(result_name);
    }
    if (!write_checked(h2_temp, [&](std::ostream& os) { mapping.output_heritability(os); })) {
        std::remove(result_temp.c_str());
        std::remove(h2_temp.c_str());
        throw write_failure(h2_name);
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
