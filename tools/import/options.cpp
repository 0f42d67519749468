/*
 * Turns the argument list into import_options and refuses combinations the import cannot run with.
 * The loop accepts options and file names in any order and checks the form of single values; rules
 * between options wait until all arguments are read. An empty string or a negative number stands
 * for "not given", and a repeated option replaces its earlier value.
 */
#include <string>

#include "input/parse_func.h"
#include "tools/import/import.h"
#include "tools/import/import_error.h"
#include "tools/import/names.h"

namespace hv_import {

namespace {

double number_option(const std::string& name, const std::string& text) {
    double v = 0;
    // The negated comparisons refuse a NaN too. Keeping negative values out leaves -1 free to mean
    // "not given" in the fields this fills.
    if (!ParseFunc::whole_double(text, v) || !(v >= 0) || !(v < 1e9)) {
        throw import_error(name + ": \"" + text + "\" is not a number of 0 or more");
    }
    return v;
}

}  // namespace

import_options parse_options(int argc, const char* const* argv) {
    import_options o;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // Anything without a leading "--", and a bare "--" as well, counts as an output file name.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
            continue;
        }
        std::string value;
        bool has_value = false;
        // Only the first "=" splits, so a value may hold more of them: "--codes=A=1" gives the
        // value "A=1".
        const auto eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        // Call this once per option: without "=", it moves `i` on to the next argument, which is
        // taken as the value even if it begins with "--".
        auto take = [&]() -> std::string {
            if (has_value) return value;
            if (i + 1 >= argc) throw import_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--genotypes")
            o.genotypes = take();
        else if (arg == "--vcf")
            o.vcf = take();
        else if (arg == "--map")
            o.map = take();
        else if (arg == "--phenotypes")
            o.phenotypes = take();
        else if (arg == "--codes")
            o.codes = take();
        else if (arg == "--mother")
            o.columns.mother = take();
        else if (arg == "--father")
            o.columns.father = take();
        else if (arg == "--environment")
            o.columns.environment = take();
        else if (arg == "--replication")
            o.columns.replication = take();
        else if (arg == "--cm-per-mb") {
            // Kept in a variable because the message shows it again, and a second take() could
            // swallow the next argument.
            const std::string text = take();
            o.cm_per_mb = number_option(arg, text);
            if (o.cm_per_mb == 0) {
                throw import_error("--cm-per-mb: the rate " + text +
                                   " cM per Mb would put every marker at 0 cM; give the map's rate, above 0 "
                                   "(such as 0.5 to 5 cM per Mb in many plants), or --map");
            }
        } else if (arg == "--bin")
            o.bin = number_option(arg, take());
        else if (arg == "--parents") {
            const std::string v = take();
            const auto comma = v.find(',');
            // Exactly one comma with text on both sides passes: "A,B" does, while "A", ",B", "A,"
            // and "A,B,C" do not. Both parents are thus set together, and the later checks need to
            // look at parent1 only.
            if (comma == std::string::npos || v.find(',', comma + 1) != std::string::npos || comma == 0 ||
                comma + 1 == v.size()) {
                throw import_error("--parents: \"" + v + "\" is not of the form P1NAME,P2NAME");
            }
            o.parent1 = v.substr(0, comma);
            o.parent2 = v.substr(comma + 1);
        } else if (arg == "--mode") {
            o.mode = take();
            if (o.mode != "embryo" && o.mode != "endosperm") {
                throw import_error("--mode: \"" + o.mode + "\" is neither embryo nor endosperm");
            }
        } else if (arg == "--map-function") {
            // Letter case is free here, "hw" being stored as "HW", whereas --mode must be written
            // in lower case.
            o.map_function = upper(take());
            if (o.map_function != "K" && o.map_function != "H" && o.map_function != "HW") {
                throw import_error("--map-function: \"" + o.map_function + "\" is none of K, H, HW");
            }
        } else {
            throw import_error("unknown option " + arg + " (see --help)");
        }
    }
    if (positional.size() != 2) {
        throw import_error("two output files are wanted, the map file and the data file; " +
                           std::to_string(positional.size()) + " given (see --help)");
    }
    o.out_map = positional[0];
    o.out_data = positional[1];
    // This compares the spelling only; import_files compares the outputs as files.
    if (o.out_map == o.out_data) throw import_error("the map file and the data file must have different names");
    if (o.genotypes.empty() == o.vcf.empty()) throw import_error("give either --genotypes or --vcf (see --help)");
    if (o.phenotypes.empty()) throw import_error("--phenotypes is wanted (see --help)");
    if (!o.vcf.empty()) {
        if (o.parent1.empty()) throw import_error("--vcf needs --parents P1NAME,P2NAME");
        // The two sides are equal when both or neither are given: with a map and a rate of 2, both
        // are false and the pair is refused.
        if (o.map.empty() == (o.cm_per_mb < 0)) throw import_error("--vcf needs either --map or --cm-per-mb");
    } else {
        if (o.map.empty()) throw import_error("--genotypes needs --map");
        if (o.cm_per_mb >= 0) throw import_error("--cm-per-mb goes with --vcf only");
        if (!o.parent1.empty()) throw import_error("--parents goes with --vcf only");
        // A bin of 0 is also refused here, since 0 counts as given.
        if (o.bin >= 0) throw import_error("--bin goes with --vcf only");
    }
    return o;
}

}  // namespace hv_import
