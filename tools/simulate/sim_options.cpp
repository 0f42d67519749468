/*
 * Turns the words of the command line into an Options value and holds the help and usage texts.
 * parse_options starts from the defaults of Options, walks the arguments once from left to right
 * and stores each value in its field, with the number readers of sim_text.h converting the text.
 * QTL and pair descriptions are stored as raw strings, because their meaning depends on options
 * that may come later. Any error leaves as a thrown std::string, so no partly filled Options is
 * returned in that case. The result is the input of build_model, which relates the options to each
 * other.
 */
#include "tools/simulate/sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tools/simulate/sim_text.h"

namespace hv_sim {

// One string, joined by the compiler from adjacent literals, so each piece needs its own \n. The
// defaults quoted here are typed by hand and must be changed together with the initialisers of
// Options, for example 200 lines and 400 crosses. The header's extern declaration gives this const
// pointer external linkage; without the include it would be local to this translation unit.
const char* const help_text =
    "Usage: harrowvine-simulate [options]\n"
    "Writes a map file and a data file of a simulated immortalized-F2 seed\n"
    "experiment and prints the true QTLs. Options take their value as the next\n"
    "word or after '=' (--lines=300).\n"
    "\n"
    "Files\n"
    "  --map FILE             map file to write (default map.txt)\n"
    "  --data FILE            data file to write (default data.txt)\n"
    "Map\n"
    "  --chromosomes N        number of chromosomes (default 5)\n"
    "  --markers N            markers per chromosome, at least 2 (default 11)\n"
    "  --spacing CM           distance between adjacent markers, cM, above 0 and\n"
    "                         at most 200 (default 10)\n"
    "  --length CM            chromosome length, cM; sets the spacing to\n"
    "                         LENGTH / (markers - 1), rounded to 4 decimals\n"
    "  --map-function F       H (Haldane), HW (Haldane with the Waddington\n"
    "                         conversion) or K (Kosambi; default); used for the\n"
    "                         simulation and written to the map file\n"
    "Design\n"
    "  --lines N              genotyped lines, at least 2 (default 200)\n"
    "  --crosses N            crosses: distinct ordered mother x father pairs,\n"
    "                         at most lines x (lines - 1) (default 400); every\n"
    "                         line is a mother about equally often\n"
    "  --seeds N              seeds per cross in every environment and\n"
    "                         replication, each seed one observation (default 1)\n"
    "  --environments N       environments; every cross is grown in each\n"
    "                         (default 1; an environment column is written when\n"
    "                         N >= 2, labels E1, E2, ...)\n"
    "  --env-effects LIST     environment main effects, comma-separated, one per\n"
    "                         environment (default all 0)\n"
    "  --replications N       replications in every environment (default 1; a\n"
    "                         replication column is written when N >= 2, labels\n"
    "                         R1, R2, ...)\n"
    "  --rep-effects LIST     replication main effects, one per replication\n"
    "                         (default all 0)\n"
    "  --mode M               embryo (default; _Mode EMBRYO) or endosperm\n"
    "                         (_Mode ENDOSPERM, triploid endosperm coding)\n"
    "Genetics\n"
    "  --qtl FIELDS           a QTL of trait 1, repeatable:\n"
    "                         CHR:POS:Am:Ae:Dm:De[:AmE:AeE:DmE:DeE]\n"
    "                         CHR counts from 1, POS is cM from the chromosome\n"
    "                         start. Each interaction value is either one number\n"
    "                         v, giving +v, -v, +v, -v, ... in environments 1, 2,\n"
    "                         3, 4, ... (the last one 0 when their number is odd,\n"
    "                         so the deviations sum to 0), or one value per\n"
    "                         environment joined by '/', e.g. 0.4/-0.4\n"
    "  --epi FIELDS           an additive-by-additive epistatic pair of trait 1,\n"
    "                         repeatable: CHR1:POS1:CHR2:POS2:AmAm:AeAe:AmAe:AeAm\n"
    "                         [:AmAmE:AeAeE:AmAeE:AeAmE]. Locus 1 (CHR1:POS1)\n"
    "                         must come before locus 2 in map order. The effects\n"
    "                         multiply the codes am1, ae1 (maternal and offspring\n"
    "                         additive codes at locus 1) and am2, ae2: AmAm x\n"
    "                         am2*am1, AeAe x ae2*ae1, AmAe x ae2*am1 (maternal at\n"
    "                         locus 1, offspring at locus 2), AeAm x am2*ae1. The\n"
    "                         interaction fields are given as for --qtl\n"
    "  --mean X               trait mean (default 10)\n"
    "  --heritability H       share of the genetic variance (QTLs and pairs) in\n"
    "                         the total, 0 < H <= 1 (default 0.5)\n"
    "  --residual-sd S        residual standard deviation, S >= 0; overrides the\n"
    "                         heritability\n"
    "  --traits N             number of traits, at least 1 (default 1)\n"
    "  --other-traits KIND    traits 2..N: noise (default; no QTL, the residual\n"
    "                         variance of trait 1) or shared (the QTLs and pairs\n"
    "                         of trait 1, independent noise)\n"
    "Data\n"
    "  --missing-genotypes P  share of marker genotypes written as '.' (default 0)\n"
    "  --missing-traits P     share of trait values written as '.' (default 0)\n"
    "  --layout KIND          lines (default; one record per line) or markers\n"
    "                         (one record per marker, #MK header)\n"
    "  --seed N               seed of the random generator, an unsigned 64-bit\n"
    "                         integer (default 20240517)\n"
    "  --help                 this text\n"
    "  --version              the version\n"
    "\n"
    "Marker codes are P1=A P2=B F1=H. Lines are named L001, L002, ...; crosses\n"
    "MOTHERxFATHER; markers C<chromosome>M<index>; traits T1, T2, ...\n";

// ---------------------------------------------------------------- random

const char* const usage_line = "Usage: harrowvine-simulate [options] (see --help)\n";

// Each turn of the loop handles one option and moves i past the value when that is a separate
// word. Scalars and lists are assigned, so the last of several repeats wins, while --qtl and --epi
// append and keep their command-line order.
Options parse_options(int argc, char** argv, bool& help) {
    Options o;
    // Cleared first, so that the caller's variable has a defined value on every normal return.
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        // Tested before the value is looked for, since --help takes none. The options to its left
        // have already been parsed, so a bad value among them throws before help is set.
        if (name == "--help") {
            help = true;
            return o;
        }
        // The explicit std::string matters: a bare literal would be thrown as const char* and pass
        // by a handler for std::string. The other throws concatenate with a std::string and so
        // have that type already.
        if (name == "--version") throw std::string("--version takes no other argument");
        if (name.compare(0, 2, "--") != 0) throw "unexpected argument \"" + name + "\" (see --help)";
        // Only the first '=' separates, so --map=a=b.txt gives the value a=b.txt. The value is cut
        // out before name is shortened, because both come from the same string.
        std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else {
            // Without '=' the next word is taken as it stands, even when it begins with dashes:
            // --data --help names a data file "--help" and shows no help. Negative numbers such as
            // --mean -3 work for the same reason.
            if (i + 1 >= argc) throw "option " + name + " needs a value";
            value = argv[++i];
        }
        // Names are compared whole, so abbreviations end in the unknown-option throw at the bottom
        // of the chain. A new option needs a branch here, a field in Options and an entry in
        // help_text.
        if (name == "--map")
            o.map_file = value;
        else if (name == "--data")
            o.data_file = value;
        else if (name == "--chromosomes")
            o.chromosomes = static_cast<int>(parse_int(value, name));
        else if (name == "--markers")
            o.markers = static_cast<int>(parse_int(value, name));
        else if (name == "--spacing")
            o.spacing = parse_double(value, name);
        else if (name == "--length") {
            // Only stored, not yet turned into a spacing: that takes the number of markers, and
            // --markers may still follow.
            o.length = parse_double(value, name);
            o.length_given = true;
        } else if (name == "--map-function")
            o.map_function = value;
        else if (name == "--lines")
            o.lines = static_cast<int>(parse_int(value, name));
        else if (name == "--crosses")
            o.crosses = parse_int(value, name);
        else if (name == "--seeds")
            o.seeds = static_cast<int>(parse_int(value, name));
        else if (name == "--environments")
            o.environments = static_cast<int>(parse_int(value, name));
        else if (name == "--env-effects")
            o.env_effects = parse_list(value, ',', name);
        else if (name == "--replications")
            o.replications = static_cast<int>(parse_int(value, name));
        else if (name == "--rep-effects")
            o.rep_effects = parse_list(value, ',', name);
        else if (name == "--mode") {
            // Keywords are matched exactly, case included, and anything else throws instead of
            // falling back to the default.
            if (value == "embryo")
                o.endosperm = false;
            else if (value == "endosperm")
                o.endosperm = true;
            else
                throw "--mode must be embryo or endosperm, not \"" + value + "\"";
        } else if (name == "--qtl")
            o.qtl_specs.push_back(value);
        else if (name == "--epi")
            o.epi_specs.push_back(value);
        else if (name == "--mean")
            o.mean = parse_double(value, name);
        else if (name == "--heritability")
            o.heritability = parse_double(value, name);
        else if (name == "--residual-sd") {
            // The flag is needed because 0 is a meaningful value. With --residual-sd 0,
            // trait_values uses a residual variance of 0; going by the number alone, it could not
            // tell this from an option left out and would derive the variance from the
            // heritability.
            o.residual_sd = parse_double(value, name);
            o.residual_sd_given = true;
        } else if (name == "--traits")
            o.traits = static_cast<int>(parse_int(value, name));
        else if (name == "--other-traits") {
            if (value == "noise")
                o.shared = false;
            else if (value == "shared")
                o.shared = true;
            else
                throw "--other-traits must be noise or shared, not \"" + value + "\"";
        } else if (name == "--missing-genotypes")
            o.missing_geno = parse_double(value, name);
        else if (name == "--missing-traits")
            o.missing_trait = parse_double(value, name);
        else if (name == "--layout") {
            if (value == "lines")
                o.marker_layout = false;
            else if (value == "markers")
                o.marker_layout = true;
            else
                throw "--layout must be lines or markers, not \"" + value + "\"";
        } else if (name == "--seed") {
            char* end = nullptr;
            // strtoull sets errno on overflow but never resets it, so a value left by an earlier
            // call would make a good seed look invalid.
            errno = 0;
            unsigned long long v = std::strtoull(value.c_str(), &end, 10);
            // An empty value has to be caught by itself, as strtoull returns 0 for it with end at
            // the terminator. The leading minus is refused because strtoull accepts it and wraps,
            // turning -1 into 18446744073709551615. The test of end rejects trailing text such as
            // 12x, and errno reports numbers beyond 64 bits.
            if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0) throw "invalid seed \"" + value + "\"";
            o.seed = static_cast<std::uint64_t>(v);
        } else
            throw "unknown option " + name + " (see --help)";
    }
    // Counts have not been compared at this point: --env-effects may hold two values while
    // --environments says three, since either can come first.
    return o;
}

}  // namespace hv_sim
