// harrowvine-simulate: writes the map file and the data file of a simulated
// immortalized-F2 seed experiment with chosen QTLs and epistatic pairs, and
// prints the true QTLs and pairs.
//
// Genetic model
// - Every genotyped line is an F2-type individual: two haplotypes, each a
//   gamete of the F1 of the parents P1 and P2, so a line carries P1, F1 and P2
//   genotypes (frequencies 1/4, 1/2, 1/4).
// - A gamete walks along the sites of a chromosome (markers and QTLs merged in
//   map order) and switches between the two haplotypes of its line with the
//   recombination fraction r(d) of each step of d cM, r from the chosen map
//   function. Steps are independent (a Markov chain over adjacent sites).
// - A seed of the cross mother x father gets one new gamete from each line.
//   The maternal genotype of a QTL is the mother line's genotype there; the
//   offspring genotype is the embryo (mother gamete + father gamete) or the
//   triploid endosperm (two doses of the mother gamete + the father gamete).
// - trait = mean + environment effect + replication effect
//         + sum over QTLs of (Am*am + Ae*ae + Dm*dm + De*de
//                             + AmE_e*am + AeE_e*ae + DmE_e*dm + DeE_e*de)
//         + sum over epistatic pairs of loci 1 and 2 of
//               ((AmAm + AmAmE_e) * am2*am1 + (AeAe + AeAeE_e) * ae2*ae1
//              + (AmAe + AmAeE_e) * ae2*am1 + (AeAm + AeAmE_e) * am2*ae1)
//         + normal noise,
//   with am = 1/0/-1 for a P1/F1/P2 mother, dm = 1 for an F1 mother (else 0),
//   ae = (number of P1 alleles of the offspring) - 1 for the embryo
//   (1/0/-1) or - 1.5 for the endosperm (1.5/0.5/-0.5/-1.5), and de = 1 when
//   the mother and father gametes differ (heterozygous offspring). In a pair,
//   AmAe is maternal at locus 1 with offspring at locus 2, AeAm the reverse;
//   locus 1 is the one earlier in map order.
// - With a heritability h, the residual variance is Vg (1 - h) / h, Vg being
//   the variance (divisor n) of the genetic part (QTLs and pairs, interactions
//   included) over all observations of the trait.
// - Epistatic loci are extra sites of the gamete walk; a locus at the exact
//   position of a QTL is that QTL's site. Without --epi the sites, and so the
//   random draws and the files, are those of the single-locus model.
//
// Random numbers: one splitmix64 generator per purpose (lines, crosses, seed
// gametes, noise, missing genotypes, missing trait values). Stream k starts
// from the state seed XOR (k * 0xD1B54A32D192ED03); each draw adds
// 0x9E3779B97F4A7C15 to the state and returns the splitmix64 finaliser of it.
// Uniforms are the top 53 bits divided by 2^53; normals come from the Marsaglia
// polar method. The same options and seed always give the same files.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The defaults quoted in this text are plain words, not taken from the code: they repeat the
// initial values in Options, and the limits repeat the checks in build_model. A change in either
// place has to be made here too.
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

// splitmix64 stream; see the file comment for the exact definition.
class Rng {
public:
    // The product wraps modulo 2^64. Stream numbers start at 1, so no purpose starts from the bare
    // seed. With a generator for each purpose, drawing more or fewer numbers for one leaves the
    // sequences of the others as they were.
    Rng(std::uint64_t seed, std::uint64_t stream) : state_(seed ^ (stream * 0xD1B54A32D192ED03ULL)) {}

    // The state moves on before it is mixed, so the first draw already differs from the start
    // state. Everything is unsigned arithmetic, where wrapping is defined, so the sequence is the
    // same on every platform.
    std::uint64_t next() {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform on [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform integer in 0 .. n - 1 (n >= 1).
    std::size_t below(std::size_t n) {
        // Scales the uniform and cuts off the fraction: with n = 5 a uniform of 0.75 gives 3.75
        // and so 3. The clamp in the return keeps the result a valid index whatever the rounding
        // of the product does. It takes one draw whatever n is.
        std::size_t k = static_cast<std::size_t>(uniform() * static_cast<double>(n));
        return k < n ? k : n - 1;
    }
    // Takes one draw whatever p is, so a share of 0 uses up as many numbers as any other. Uniforms
    // lie in [0, 1), so p = 0 is never true and p = 1 always is.
    bool chance(double p) { return uniform() < p; }
    // Standard normal (Marsaglia polar method, second value kept).
    double normal() {
        // Each pass of the polar method yields two independent normals. The second one waits here,
        // so every other call takes no uniforms at all.
        if (has_spare_) {
            has_spare_ = false;
            return spare_;
        }
        // Draws points in the square [-1, 1) x [-1, 1) until one falls inside the unit circle. The
        // centre is refused as well, because s = 0 would put log(0) and a division by zero into
        // the factor f. The number of uniforms used therefore varies from call to call.
        double u, v, s;
        do {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        double f = std::sqrt(-2.0 * std::log(s) / s);
        spare_ = v * f;
        has_spare_ = true;
        return u * f;
    }

private:
    std::uint64_t state_;
    double spare_ = 0;
    bool has_spare_ = false;
};

// These are the stream numbers given to Rng, counting from 1 in this order. Moving a name or
// putting a new one in the middle renumbers those after it and changes the files a given seed
// produces; a new purpose belongs at the end.
enum Stream : std::uint64_t { s_lines = 1, s_crosses, s_seeds, s_noise, s_miss_geno, s_miss_trait };

// ---------------------------------------------------------------- options

struct Qtl {
    int chr = 0;        // from 0
    double pos = 0;     // cM from the chromosome start
    // The order of the four is shared with the code array in simulate_seeds and with the column
    // headings of print_report, so the three have to change together.
    double eff[4] = {}; // Am, Ae, Dm, De
    // When filled, simulate_seeds indexes it directly by environment, so it must hold exactly one
    // value for each of them; parse_env_field sees to that.
    std::vector<double> env_eff[4]; // AmE, AeE, DmE, DeE: one value per environment, or empty
};

// An additive-by-additive pair; locus 1 comes before locus 2 in map order.
struct EpiPair {
    int chr[2] = {};      // from 0
    double pos[2] = {};   // cM from the chromosome start
    // Filled in by build_model. Pairs that name the same locus hold the same index, so its codes
    // are worked out once for each seed.
    int locus[2] = {};    // index into Model::epi_loci
    // Same order as the code array of the pairs in simulate_seeds and the headings in print_pairs.
    double eff[4] = {};   // AmAm, AeAe, AmAe, AeAm
    std::vector<double> env_eff[4]; // their interactions: one value per environment, or empty
};

// The values as given on the command line, with the defaults as initial values. parse_options
// checks only that each value can be read; ranges and combinations are checked by build_model,
// which keeps a completed copy in Model::opt. The later steps read that copy.
struct Options {
    std::string map_file = "map.txt";
    std::string data_file = "data.txt";
    int chromosomes = 5;
    int markers = 11;
    double spacing = 10;
    // Counts only when length_given is set. It then replaces the spacing, whichever of the two
    // options came first on the command line.
    double length = 0;
    bool length_given = false;
    std::string map_function = "K";
    int lines = 200;
    long crosses = 400;
    int seeds = 1;
    int environments = 1;
    // An empty list stands for all zeros and is filled to full length by build_model, since the
    // number of environments may still change while options are being read. The same goes for
    // rep_effects.
    std::vector<double> env_effects;
    int replications = 1;
    std::vector<double> rep_effects;
    bool endosperm = false;
    // Kept as text until all options are read: checking a QTL or a pair needs the number of
    // chromosomes, the map length and the number of environments, which may come later on the
    // command line.
    std::vector<std::string> qtl_specs;
    std::vector<std::string> epi_specs;
    double mean = 10;
    double heritability = 0.5;
    double residual_sd = 0;
    // Needed apart from the value because 0 is a legal standard deviation and means no noise at
    // all.
    bool residual_sd_given = false;
    int traits = 1;
    bool shared = false;
    double missing_geno = 0;
    double missing_trait = 0;
    bool marker_layout = false;
    std::uint64_t seed = 20240517ULL;
};

// Rounds to a fixed number of decimals. A small negative such as -0.00004 comes out of the stream
// as -0.0000 at 4 decimals; a text made only of minus, zeros and point is recognised as zero and
// loses its sign, while -0.0001 keeps it.
std::string format_fixed(double x, int decimals) {
    std::ostringstream os;
    os << std::fixed << std::setprecision(decimals) << x;
    std::string s = os.str();
    // A value that rounds to zero is written without a sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// Fixed notation with up to 4 decimals and no trailing zeros (10, 14.2857).
std::string format_short(double x) {
    // Cuts the zeros at the end and then a bare point: 10 goes from 10.0000 over 10. to 10, and
    // 2.5 from 2.5000 to 2.5. The search for the last other character stops at the point at the
    // latest, so zeros before the point are never touched.
    std::string s = format_fixed(x, 4);
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// Four decimals is also what format_short prints, so a spacing rounded here appears in the map
// file exactly as it was used in the simulation.
double round4(double x) { return std::round(x * 1e4) / 1e4; }

// An integer of at most 9 digits (counts and chromosome numbers).
long parse_int(const std::string& text, const std::string& what) {
    // strtol shows trailing text by where end stops and overflow only through errno, which has to
    // be cleared first because a successful call leaves an old value in place. An empty text needs
    // its own test, as end would then point at the terminator like after a good number.
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // The limit of 9 digits lies inside the range of a 32-bit int, so the casts to int in the
    // callers lose nothing.
    if (text.empty() || *end != '\0' || errno != 0 || v > 999999999L || v < -999999999L)
        throw "invalid integer \"" + text + "\" for " + what;
    return v;
}

// An overflowing number needs no errno here: strtod returns infinity for it, and the finite test
// refuses that along with the words inf and nan. The rest of the program can therefore count on
// finite input values.
double parse_double(const std::string& text, const std::string& what) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v)) throw "invalid number \"" + text + "\" for " + what;
    return v;
}

// Empty parts are kept, so a missing field is noticed by the caller's count or number check
// instead of shifting the fields after it. An empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream is(text);
    while (std::getline(is, part, sep)) parts.push_back(part);
    // getline reports no empty part after a final separator; without this line "1:2:" would give
    // two parts instead of three.
    if (!text.empty() && text.back() == sep) parts.push_back("");
    return parts;
}

// One bad or empty part, as in "1,,2", fails the whole list. An empty text gives an empty list,
// which for the environment and replication effects means the same as leaving the option out.
std::vector<double> parse_list(const std::string& text, char sep, const std::string& what) {
    std::vector<double> v;
    for (const std::string& p : split(text, sep)) v.push_back(parse_double(p, what));
    return v;
}

// The usage line written to standard error after a wrong option or value.
const char* const usage_line = "Usage: harrowvine-simulate [options] (see --help)\n";

// Reads the words from left to right and throws a std::string message at the first that cannot be
// read. A repeated option replaces the earlier value, except --qtl and --epi, which add up. With
// --help the reading stops at once, so words after it are not looked at and the options returned
// are not meant to be used.
Options parse_options(int argc, char** argv, bool& help) {
    Options o;
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i], value;
        if (name == "--help") {
            help = true;
            return o;
        }
        // main has already answered a lone --version, so getting here means there were other words
        // beside it.
        if (name == "--version") throw std::string("--version takes no other argument");
        if (name.compare(0, 2, "--") != 0) throw "unexpected argument \"" + name + "\" (see --help)";
        // Only the first '=' separates name and value, so a value may itself hold one, as a file
        // name can. An empty value after '=' is passed on and left to the option's own parser.
        std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        } else {
            // The next word is taken as the value whatever it looks like, so negative numbers
            // work: --mean -5. The step of i keeps the loop from reading that word again as an
            // option.
            if (i + 1 >= argc) throw "option " + name + " needs a value";
            value = argv[++i];
        }
        if (name == "--map") o.map_file = value;
        else if (name == "--data") o.data_file = value;
        else if (name == "--chromosomes") o.chromosomes = static_cast<int>(parse_int(value, name));
        else if (name == "--markers") o.markers = static_cast<int>(parse_int(value, name));
        else if (name == "--spacing") o.spacing = parse_double(value, name);
        else if (name == "--length") {
            o.length = parse_double(value, name);
            o.length_given = true;
        }
        else if (name == "--map-function") o.map_function = value;
        else if (name == "--lines") o.lines = static_cast<int>(parse_int(value, name));
        else if (name == "--crosses") o.crosses = parse_int(value, name);
        else if (name == "--seeds") o.seeds = static_cast<int>(parse_int(value, name));
        else if (name == "--environments") o.environments = static_cast<int>(parse_int(value, name));
        else if (name == "--env-effects") o.env_effects = parse_list(value, ',', name);
        else if (name == "--replications") o.replications = static_cast<int>(parse_int(value, name));
        else if (name == "--rep-effects") o.rep_effects = parse_list(value, ',', name);
        else if (name == "--mode") {
            if (value == "embryo") o.endosperm = false;
            else if (value == "endosperm") o.endosperm = true;
            else throw "--mode must be embryo or endosperm, not \"" + value + "\"";
        } else if (name == "--qtl") o.qtl_specs.push_back(value);
        else if (name == "--epi") o.epi_specs.push_back(value);
        else if (name == "--mean") o.mean = parse_double(value, name);
        else if (name == "--heritability") o.heritability = parse_double(value, name);
        else if (name == "--residual-sd") {
            o.residual_sd = parse_double(value, name);
            o.residual_sd_given = true;
        }
        else if (name == "--traits") o.traits = static_cast<int>(parse_int(value, name));
        else if (name == "--other-traits") {
            if (value == "noise") o.shared = false;
            else if (value == "shared") o.shared = true;
            else throw "--other-traits must be noise or shared, not \"" + value + "\"";
        } else if (name == "--missing-genotypes") o.missing_geno = parse_double(value, name);
        else if (name == "--missing-traits") o.missing_trait = parse_double(value, name);
        else if (name == "--layout") {
            if (value == "lines") o.marker_layout = false;
            else if (value == "markers") o.marker_layout = true;
            else throw "--layout must be lines or markers, not \"" + value + "\"";
        } else if (name == "--seed") {
            char* end = nullptr;
            errno = 0;
            // strtoull accepts a minus sign and wraps the result, turning -1 into 2^64 - 1, hence
            // the test for a leading '-'. The seed does not go through parse_int because it may
            // use all 64 bits, beyond that function's 9 digits.
            unsigned long long v = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || errno != 0)
                throw "invalid seed \"" + value + "\"";
            o.seed = static_cast<std::uint64_t>(v);
        } else throw "unknown option " + name + " (see --help)";
    }
    return o;
}

// ---------------------------------------------------------------- model

// A site of a chromosome: a marker (marker >= 0), a QTL (qtl >= 0) and/or an
// epistatic locus (locus >= 0).
struct Site {
    // Items at the same position stay separate sites, apart from an epistatic locus placed on a
    // QTL. The step between them is 0 cM and r is 0, so a gamete never switches there and they
    // carry the same parental allele.
    double pos;
    int marker;
    int qtl;
    // The default lets build_model list markers and QTLs with three values and leave this one out.
    int locus = -1;
};

// A distinct locus of the epistatic pairs.
struct EpiLocus {
    // Two mentions are the same locus only when chromosome and position are exactly equal; there
    // is no tolerance.
    int chr;
    double pos;
};

// Made once by build_model and passed as const to every later step. For a chromosome c, sites[c],
// step_r[c] and each haplotype of c have the same length and share one index, so a site can't be
// added or moved after lines have been simulated.
struct Model {
    Options opt;
    std::vector<Qtl> qtls;
    std::vector<EpiPair> epis;
    std::vector<EpiLocus> epi_loci;          // distinct loci of the pairs, in order of first mention
    std::vector<double> marker_pos;          // cM from the chromosome start, same on every chromosome
    std::vector<std::vector<Site>> sites;    // per chromosome, in map order
    std::vector<std::vector<double>> step_r; // per chromosome: r between sites k-1 and k (entry 0 unused)
};

// Every function gives 0 at distance 0 and rises towards 1/2, the value of free recombination. For
// a step of 10 cM, x is 0.1: Haldane gives 0.0906, the Waddington form 0.1813 / 1.1813 = 0.1535,
// and Kosambi 0.0987. The last return serves K; build_model lets no other name through.
double recombination(const std::string& f, double d) {
    double x = d / 100.0;
    double h = 0.5 * (1.0 - std::exp(-2.0 * x));
    if (f == "H") return h;
    if (f == "HW") return 2.0 * h / (1.0 + 2.0 * h);
    return 0.5 * std::tanh(2.0 * x);
}

// Interaction values per environment from one field of a QTL or pair
// description; what is the option and its text ("--qtl 1:30:...").
std::vector<double> parse_env_field(const std::string& field, int envs, const std::string& what) {
    // A single number is spread with alternating signs: 0.4 becomes 0.4, -0.4 in two environments
    // and 0.4, -0.4, 0 in three. A full list is taken as it stands, without a check that it sums
    // to 0. An empty field yields no value and is refused for its count.
    std::vector<double> v = parse_list(field, '/', what);
    if (v.size() == 1) {
        double x = v[0];
        v.assign(envs, 0.0);
        for (int e = 0; e < envs; ++e) v[e] = (e % 2 == 0) ? x : -x;
        if (envs % 2 == 1) v[envs - 1] = 0.0;
    } else if (static_cast<int>(v.size()) != envs) {
        throw what + ": an interaction field needs 1 or " + std::to_string(envs) + " values";
    }
    return v;
}

// Turns the options into a checked model in an order that matters: counts and ranges first, then
// marker positions, then the QTLs and pairs that are tested against them, and last the merged
// sites with their recombination fractions. It throws at the first violation and draws no random
// numbers.
Model build_model(const Options& o) {
    Model m;
    m.opt = o;
    Options& p = m.opt;
    if (p.chromosomes < 1) throw std::string("--chromosomes must be at least 1");
    if (p.markers < 2) throw std::string("--markers must be at least 2");
    // The test for at least two markers just above keeps the divisor from being 0. The rounded
    // spacing decides the real length: 100 cM with 8 markers gives 14.2857, so the last marker
    // sits at 99.9999.
    if (p.length_given) p.spacing = round4(p.length / (p.markers - 1));
    p.spacing = round4(p.spacing);
    // Tested after rounding, so a spacing below half of 0.0001 has become 0 and is refused here.
    if (!(p.spacing > 0 && p.spacing <= 200)) throw std::string("marker spacing must be above 0 and at most 200 cM");
    if (p.map_function != "H" && p.map_function != "HW" && p.map_function != "K")
        throw "--map-function must be H, HW or K, not \"" + p.map_function + "\"";
    if (p.lines < 2) throw std::string("--lines must be at least 2");
    // One factor is widened before the multiplication so that the product is formed as a long.
    // Each line can be crossed with every line but itself, in both directions: 200 lines allow
    // 39800 crosses. simulate_crosses counts on this limit to find a free father every time.
    const long max_crosses = static_cast<long>(p.lines) * (p.lines - 1);
    if (p.crosses < 1 || p.crosses > max_crosses)
        throw "--crosses must be between 1 and " + std::to_string(max_crosses);
    if (p.seeds < 1) throw std::string("--seeds must be at least 1");
    if (p.environments < 1) throw std::string("--environments must be at least 1");
    if (p.replications < 1) throw std::string("--replications must be at least 1");
    // From here on both effect lists have one entry for each level, so trait_values and
    // print_report can index them without a test.
    if (p.env_effects.empty()) p.env_effects.assign(p.environments, 0.0);
    if (static_cast<int>(p.env_effects.size()) != p.environments)
        throw std::string("--env-effects needs one value per environment");
    if (p.rep_effects.empty()) p.rep_effects.assign(p.replications, 0.0);
    if (static_cast<int>(p.rep_effects.size()) != p.replications)
        throw std::string("--rep-effects needs one value per replication");
    if (!(p.heritability > 0 && p.heritability <= 1)) throw std::string("--heritability must be above 0 and at most 1");
    if (p.residual_sd_given && p.residual_sd < 0) throw std::string("--residual-sd must be at least 0");
    if (p.traits < 1) throw std::string("--traits must be at least 1");
    if (!(p.missing_geno >= 0 && p.missing_geno < 1)) throw std::string("--missing-genotypes must be in [0, 1)");
    if (!(p.missing_trait >= 0 && p.missing_trait < 1)) throw std::string("--missing-traits must be in [0, 1)");
    const long obs = p.crosses * p.seeds * p.environments * p.replications;
    if (obs > 10000000L) throw std::string("more than 10000000 observations requested");

    // Rounding takes away the noise of the multiplication: 3 x 0.1 is 0.30000000000000004 in
    // binary arithmetic, but becomes exactly the 0.3 that a QTL typed at 0.3 gets.
    for (int k = 0; k < p.markers; ++k) m.marker_pos.push_back(round4(k * p.spacing));
    const double chr_len = m.marker_pos.back();

    for (const std::string& text : p.qtl_specs) {
        std::vector<std::string> f = split(text, ':');
        // Six fields are the main effects alone; ten add the four interactions. Nothing between is
        // accepted, so the fixed indexes used below always exist.
        if (f.size() != 6 && f.size() != 10)
            throw "--qtl " + text + ": expected CHR:POS:Am:Ae:Dm:De or 10 fields with the interactions";
        Qtl q;
        long chr = parse_int(f[0], "--qtl " + text);
        if (chr < 1 || chr > p.chromosomes) throw "--qtl " + text + ": no chromosome " + f[0];
        q.chr = static_cast<int>(chr - 1);
        q.pos = parse_double(f[1], "--qtl " + text);
        // The small tolerance lets a position count as the chromosome end despite floating-point
        // error. The length meant is that of the last rounded marker, not the one given with
        // --length.
        if (q.pos < 0 || q.pos > chr_len + 1e-9)
            throw "--qtl " + text + ": position outside 0 .. " + format_short(chr_len) + " cM";
        for (int e = 0; e < 4; ++e) q.eff[e] = parse_double(f[2 + e], "--qtl " + text);
        if (f.size() == 10) {
            if (p.environments < 2) throw "--qtl " + text + ": interaction effects need at least 2 environments";
            for (int e = 0; e < 4; ++e) q.env_eff[e] = parse_env_field(f[6 + e], p.environments, "--qtl " + text);
        }
        m.qtls.push_back(q);
    }

    for (const std::string& text : p.epi_specs) {
        const std::string what = "--epi " + text;
        std::vector<std::string> f = split(text, ':');
        if (f.size() != 8 && f.size() != 12)
            throw what + ": expected CHR1:POS1:CHR2:POS2:AmAm:AeAe:AmAe:AeAm or 12 fields with the interactions";
        EpiPair e;
        for (int l = 0; l < 2; ++l) {
            long chr = parse_int(f[2 * l], what);
            if (chr < 1 || chr > p.chromosomes) throw what + ": no chromosome " + f[2 * l];
            e.chr[l] = static_cast<int>(chr - 1);
            e.pos[l] = parse_double(f[2 * l + 1], what);
            if (e.pos[l] < 0 || e.pos[l] > chr_len + 1e-9)
                throw what + ": position outside 0 .. " + format_short(chr_len) + " cM";
        }
        // The comparison is strict, so a pair of one locus with itself is refused. The order
        // carries meaning: AmAe takes the maternal code at locus 1 and the offspring code at locus
        // 2, so swapping the loci would swap the roles of AmAe and AeAm.
        if (!(e.chr[0] < e.chr[1] || (e.chr[0] == e.chr[1] && e.pos[0] < e.pos[1])))
            throw what + ": the first locus must come before the second in map order";
        for (int k = 0; k < 4; ++k) e.eff[k] = parse_double(f[4 + k], what);
        if (f.size() == 12) {
            if (p.environments < 2) throw what + ": interaction effects need at least 2 environments";
            for (int k = 0; k < 4; ++k) e.env_eff[k] = parse_env_field(f[8 + k], p.environments, what);
        }
        for (int l = 0; l < 2; ++l) {
            // Looks for the locus among those already known and adds it when it is new. If pairs
            // A-B and A-C are given, epi_loci holds A, B and C, and both pairs refer to index 0
            // for A.
            std::size_t i = 0;
            while (i < m.epi_loci.size() && !(m.epi_loci[i].chr == e.chr[l] && m.epi_loci[i].pos == e.pos[l])) ++i;
            if (i == m.epi_loci.size()) m.epi_loci.push_back({e.chr[l], e.pos[l]});
            e.locus[l] = static_cast<int>(i);
        }
        m.epis.push_back(e);
    }

    m.sites.resize(p.chromosomes);
    m.step_r.resize(p.chromosomes);
    for (int c = 0; c < p.chromosomes; ++c) {
        std::vector<Site>& s = m.sites[c];
        // Markers go in first, then QTLs, then the remaining epistatic loci. The sort below keeps
        // this order among equal positions, so it is part of what fixes the random draws.
        for (int k = 0; k < p.markers; ++k) s.push_back({m.marker_pos[k], k, -1});
        for (std::size_t q = 0; q < m.qtls.size(); ++q)
            if (m.qtls[q].chr == c) s.push_back({m.qtls[q].pos, -1, static_cast<int>(q)});
        // An epistatic locus at a QTL's position is that QTL's site (the first such QTL).
        for (std::size_t l = 0; l < m.epi_loci.size(); ++l) {
            if (m.epi_loci[l].chr != c) continue;
            // Only QTL sites are considered. A locus at a marker's position gets a site of its
            // own, which keeps the marker's site a plain marker; the two are then 0 cM apart and
            // inherited together.
            auto at_qtl = std::find_if(s.begin(), s.end(), [&](const Site& x) {
                return x.qtl >= 0 && x.pos == m.epi_loci[l].pos;
            });
            if (at_qtl != s.end()) at_qtl->locus = static_cast<int>(l);
            else s.push_back({m.epi_loci[l].pos, -1, -1, static_cast<int>(l)});
        }
        // The sort must be stable so that sites at equal positions end up in the same order with
        // every library. Moving the entries does no harm, since they refer to markers, QTLs and
        // loci by index and nothing has yet stored a site number.
        std::stable_sort(s.begin(), s.end(), [](const Site& a, const Site& b) { return a.pos < b.pos; });
        // Entry 0 keeps its 0 because the first site has no step before it; gamete starts there
        // with a fair coin instead.
        m.step_r[c].assign(s.size(), 0.0);
        for (std::size_t k = 1; k < s.size(); ++k)
            m.step_r[c][k] = recombination(p.map_function, std::max(0.0, s[k].pos - s[k - 1].pos));
    }
    return m;
}

// ---------------------------------------------------------------- simulation

using Haplotype = std::vector<std::uint8_t>; // allele per site: 0 = P1 allele, 1 = P2 allele

// Two haplotypes of every chromosome of a line: hap[c][0], hap[c][1].
using Line = std::vector<std::vector<Haplotype>>;

// A gamete of the individual with haplotypes a and b on chromosome c.
Haplotype gamete(const Model& m, int c, const Haplotype& a, const Haplotype& b, Rng& rng) {
    // Takes exactly n draws for n sites: one for the starting haplotype and one for each step. A
    // QTL that adds a site therefore shifts the draws of everything simulated after it from the
    // same stream, including marker genotypes of later lines.
    const std::size_t n = a.size();
    Haplotype g(n);
    bool on_b = rng.chance(0.5);
    for (std::size_t k = 0; k < n; ++k) {
        // The test of k comes first so that no draw is spent on the first site. A switch lasts
        // until the next one, which is what links neighbouring sites.
        if (k > 0 && rng.chance(m.step_r[c][k])) on_b = !on_b;
        g[k] = on_b ? b[k] : a[k];
    }
    return g;
}

std::vector<Line> simulate_lines(const Model& m) {
    // Calls gamete on an F1, whose two haplotypes are all 0 and all 1, twice for each chromosome.
    // Adding the two alleles at a site gives the number of P2 alleles, 0, 1 or 2, which is how the
    // seed and marker code read the genotype.
    Rng rng(m.opt.seed, s_lines);
    std::vector<Line> lines(m.opt.lines);
    for (Line& line : lines) {
        line.resize(m.opt.chromosomes);
        for (int c = 0; c < m.opt.chromosomes; ++c) {
            const std::size_t n = m.sites[c].size();
            // The haplotypes are as long as the site list, not the marker list, so the alleles at
            // QTLs and epistatic loci are simulated with the markers and keep their linkage to
            // them.
            const Haplotype p1(n, 0), p2(n, 1);
            line[c].push_back(gamete(m, c, p1, p2, rng));
            line[c].push_back(gamete(m, c, p1, p2, rng));
        }
    }
    return lines;
}

// Distinct ordered (mother, father) pairs; mothers run through shuffled rounds
// of all lines, fathers are drawn at random among the lines not yet crossed
// with that mother.
std::vector<std::pair<int, int>> simulate_crosses(const Model& m) {
    Rng rng(m.opt.seed, s_crosses);
    const int n = m.opt.lines;
    std::vector<int> order(n);
    std::set<std::pair<int, int>> used;
    std::vector<std::pair<int, int>> crosses;
    for (long c = 0; c < m.opt.crosses; ++c) {
        // Every n crosses a new round begins with a full Fisher-Yates shuffle, so the numbers of
        // crosses two lines have as mother differ by at most one: 5 lines and 7 crosses give two
        // lines two crosses and the others one.
        if (c % n == 0) {
            for (int i = 0; i < n; ++i) order[i] = i;
            for (int i = n - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);
        }
        const int mother = order[c % n];
        int father = -1;
        for (int attempt = 0; attempt < 64 && father < 0; ++attempt) {
            // Draws among the n - 1 other lines by skipping the mother: with 5 lines and mother 2,
            // the draws 0, 1, 2, 3 become 0, 1, 3, 4. build_model demands at least 2 lines, so the
            // range is never empty.
            int f = static_cast<int>(rng.below(n - 1));
            if (f >= mother) ++f;
            if (!used.count({mother, f})) father = f;
        }
        // When 64 tries find no unused father, the first free line in order is taken. One always
        // exists: a mother comes up once a round, there are at most n - 1 rounds, and so at most n
        // - 2 of her n - 1 possible fathers are taken before this cross. The pair stored below
        // thus never holds -1.
        for (int f = 0; father < 0 && f < n; ++f)
            if (f != mother && !used.count({mother, f})) father = f;
        used.insert({mother, father});
        crosses.push_back({mother, father});
    }
    return crosses;
}

// env and rep count from 0 and cross is an index into the list of crosses. Position in the list of
// observations is the identity of an observation: trait_values and write_data match values to it
// by that index.
struct Observation {
    int env, rep, cross;
    double genetic;   // QTL and pair part, interactions included
    double epistatic; // the pair part alone (included in genetic)
};

// Genetic values of every observation, order: environment, replication,
// cross, seed.
std::vector<Observation> simulate_seeds(const Model& m, const std::vector<Line>& lines,
                                        const std::vector<std::pair<int, int>>& crosses) {
    Rng rng(m.opt.seed, s_seeds);
    const Options& o = m.opt;
    std::vector<Observation> obs;
    // Chromosomes without a QTL or epistatic locus are left out of the seed simulation. They can't
    // change the genetic value, and so they take no draws from the seed stream either.
    std::vector<bool> has_qtl(o.chromosomes, false); // a QTL or an epistatic locus
    for (const Qtl& q : m.qtls) has_qtl[q.chr] = true;
    for (const EpiLocus& l : m.epi_loci) has_qtl[l.chr] = true;
    // Working space reused for each seed. No value of an earlier seed can be read, because every
    // locus has exactly one site on a chromosome marked just above and is written again before the
    // pairs are added up.
    std::vector<double> locus_am(m.epi_loci.size()), locus_ae(m.epi_loci.size());
    // The nesting of the loops is the order of the rows in the data file, with the seeds of a
    // cross innermost. Every observation gets new gametes, so replications of a cross share the
    // parents but not the offspring genotype.
    for (int e = 0; e < o.environments; ++e)
        for (int r = 0; r < o.replications; ++r)
            for (std::size_t x = 0; x < crosses.size(); ++x)
                for (int s = 0; s < o.seeds; ++s) {
                    const Line& mother = lines[crosses[x].first];
                    const Line& father = lines[crosses[x].second];
                    double g = 0;
                    for (int c = 0; c < o.chromosomes; ++c) {
                        if (!has_qtl[c]) continue;
                        Haplotype gm = gamete(m, c, mother[c][0], mother[c][1], rng);
                        Haplotype gf = gamete(m, c, father[c][0], father[c][1], rng);
                        for (std::size_t k = 0; k < m.sites[c].size(); ++k) {
                            const int qi = m.sites[c][k].qtl;
                            const int li = m.sites[c][k].locus;
                            if (qi < 0 && li < 0) continue;
                            const int p2_mother = mother[c][0][k] + mother[c][1][k];
                            // The count of P2 alleles in the mother, 0, 1 or 2, turns into 1, 0 or
                            // -1. It comes from the mother's own haplotypes and not from her
                            // gamete, so it is the same for all seeds of a cross.
                            const double am = 1.0 - p2_mother;
                            const double dm = p2_mother == 1 ? 1.0 : 0.0;
                            // A P1 allele is stored as 0, hence the 1 - x. With a P1 gamete from
                            // the mother and a P2 gamete from the father, the embryo has 1 P1
                            // allele and ae = 0, while the endosperm counts the mother's twice,
                            // giving 2 and ae = 0.5.
                            const int p1_offspring = (o.endosperm ? 2 : 1) * (1 - gm[k]) + (1 - gf[k]);
                            const double ae = p1_offspring - (o.endosperm ? 1.5 : 1.0);
                            const double de = gm[k] != gf[k] ? 1.0 : 0.0;
                            // Saved before the test for a QTL, since a site can be an epistatic
                            // locus without being one. The pairs can only be worked out after all
                            // chromosomes, as their loci may lie on different ones.
                            if (li >= 0) {
                                locus_am[li] = am;
                                locus_ae[li] = ae;
                            }
                            if (qi < 0) continue;
                            const Qtl& q = m.qtls[qi];
                            const double code[4] = {am, ae, dm, de};
                            // An empty interaction list means none was given and must not be
                            // indexed by the environment. Main effect and deviation multiply the
                            // same code: with Am 0.5 and AmE 0.2/-0.2, a P1 mother adds 0.7 in E1
                            // and 0.3 in E2.
                            for (int i = 0; i < 4; ++i) {
                                g += q.eff[i] * code[i];
                                if (!q.env_eff[i].empty()) g += q.env_eff[i][e] * code[i];
                            }
                        }
                    }
                    double epi = 0;
                    for (const EpiPair& p : m.epis) {
                        const double am1 = locus_am[p.locus[0]], ae1 = locus_ae[p.locus[0]];
                        const double am2 = locus_am[p.locus[1]], ae2 = locus_ae[p.locus[1]];
                        // The entries follow the order AmAm, AeAe, AmAe, AeAm of EpiPair::eff. For
                        // an embryo with am1 = 1, ae1 = 0, am2 = 0 and ae2 = -1 only the third is
                        // not 0: it is -1, so the seed gets minus AmAe.
                        const double code[4] = {am2 * am1, ae2 * ae1, ae2 * am1, am2 * ae1};
                        for (int i = 0; i < 4; ++i) {
                            epi += p.eff[i] * code[i];
                            if (!p.env_eff[i].empty()) epi += p.env_eff[i][e] * code[i];
                        }
                    }
                    if (!m.epis.empty()) g += epi;
                    obs.push_back({e, r, static_cast<int>(x), g, epi});
                }
    return obs;
}

// Variance (divisor n) over the observations of part(ob).
template <class Part>
double variance(const std::vector<Observation>& obs, Part part) {
    // Two passes, first the mean and then the squared deviations. The values 1, 2, 3 give 2/3, not
    // 1. The list must not be empty; build_model guarantees this by asking for at least one of
    // every factor of the design.
    double sum = 0, sq = 0;
    for (const Observation& ob : obs) sum += part(ob);
    const double mean = sum / obs.size();
    for (const Observation& ob : obs) sq += (part(ob) - mean) * (part(ob) - mean);
    return sq / obs.size();
}

// This and the two functions after it select what variance works on.
double genetic_part(const Observation& ob) { return ob.genetic; }
double epistatic_part(const Observation& ob) { return ob.epistatic; }
// Recovers the single-locus part by subtraction. Its variance and that of the pair part need not
// add up to the genetic variance in the report, since the two parts can be correlated.
double main_part(const Observation& ob) { return ob.genetic - ob.epistatic; }

// ---------------------------------------------------------------- output

std::string line_name(const Model& m, int i) {
    // The width follows the total number of lines, so all names of a run are equally long: L001
    // with 200 lines, L0001 with 1000. The number i counts from 0 and must be below that total, or
    // the count of zeros would go below 0.
    int width = std::max(3, static_cast<int>(std::to_string(m.opt.lines).size()));
    std::string num = std::to_string(i + 1);
    return "L" + std::string(width - num.size(), '0') + num;
}

std::string marker_name(const Model& m, int c, int k) {
    // At least two digits, more when the number of markers asks for it: C1M01 with 11 markers,
    // C1M001 with 100. The chromosome number is not padded.
    int width = std::max(2, static_cast<int>(std::to_string(m.opt.markers).size()));
    std::string num = std::to_string(k + 1);
    return "C" + std::to_string(c + 1) + "M" + std::string(width - num.size(), '0') + num;
}

// Output is buffered, so a full disk may show only when the file is closed. A failure stays
// recorded in the stream, so this one test after closing also covers every write before it.
void finish(std::ofstream& out, const std::string& file) {
    out.close();
    if (!out) throw "cannot write \"" + file + "\"";
}

// Writes markers only; the QTLs and epistatic loci appear in the printed report and not in this
// file.
void write_map(const Model& m) {
    const Options& o = m.opt;
    std::ofstream out(o.map_file);
    if (!out) throw "cannot create \"" + o.map_file + "\"";
    out << "# Genetic map written by harrowvine-simulate, seed " << o.seed << "\n";
    out << "_Chromosomes " << o.chromosomes << "\n_MarkerNumbers";
    for (int c = 0; c < o.chromosomes; ++c) out << ' ' << o.markers;
    out << "\n_DistanceUnit cM\n_MapFunction " << o.map_function << "\n*MapBegin*\nMarker";
    for (int c = 0; c < o.chromosomes; ++c) out << " Ch" << c + 1;
    out << '\n';
    for (int k = 0; k < o.markers; ++k) {
        out << k + 1;
        // The table holds distances from the marker before, not positions, so the first row is 0
        // and the others repeat the spacing. Each column is a chromosome, and all of them are
        // alike.
        const std::string d = k == 0 ? "0" : format_short(o.spacing);
        for (int c = 0; c < o.chromosomes; ++c) out << ' ' << d;
        out << '\n';
    }
    out << "*MapEnd*\n";
    finish(out, o.map_file);
}

// Marker genotype codes of line i at every marker, map order; '.' where missing.
std::vector<std::string> genotype_codes(const Model& m, const std::vector<Line>& lines) {
    // The string of a line has one character for each marker, chromosome after chromosome, which
    // lets write_data find marker k of chromosome c at c x markers + k. That holds because sites
    // that are not markers are passed over.
    Rng rng(m.opt.seed, s_miss_geno);
    std::vector<std::string> codes(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (int c = 0; c < m.opt.chromosomes; ++c)
            for (std::size_t k = 0; k < m.sites[c].size(); ++k) {
                if (m.sites[c][k].marker < 0) continue;
                const int p2 = lines[i][c][0][k] + lines[i][c][1][k];
                // Drawn for every genotype, whatever the share. For the same design and seed, a
                // larger share therefore keeps the genotypes already missing and adds others.
                const bool missing = rng.chance(m.opt.missing_geno);
                codes[i] += missing ? '.' : (p2 == 0 ? 'A' : p2 == 1 ? 'H' : 'B');
            }
    return codes;
}

void write_data(const Model& m, const std::vector<Line>& lines, const std::vector<std::pair<int, int>>& crosses,
                const std::vector<Observation>& obs, const std::vector<std::vector<double>>& values) {
    const Options& o = m.opt;
    std::ofstream out(o.data_file);
    if (!out) throw "cannot create \"" + o.data_file + "\"";
    const int total = o.chromosomes * o.markers;
    out << "# Immortalized-F2 seed data written by harrowvine-simulate, seed " << o.seed << "\n";
    out << "_Population IF2RND\n_Mode " << (o.endosperm ? "ENDOSPERM" : "EMBRYO") << "\n_Genotypes " << o.lines
        << "\n_Observations " << obs.size() << "\n_TotalMarker " << total << "\n_TraitNumber " << o.traits
        << "\n_MarkerCode P1=A P2=B F1=H\n_Environments " << (o.environments > 1 ? "yes" : "no")
        << "\n_Replications " << (o.replications > 1 ? "yes" : "no") << "\n\n*MarkerBegin*\n";

    const std::vector<std::string> codes = genotype_codes(m, lines);
    if (o.marker_layout) {
        out << "#MK";
        for (int i = 0; i < o.lines; ++i) out << ' ' << line_name(m, i);
        out << ";\n";
        // g runs on across the chromosomes and is the position in each line's code string. This
        // layout is the same table turned round, with a record for each marker and a column for
        // each line.
        for (int c = 0, g = 0; c < o.chromosomes; ++c)
            for (int k = 0; k < o.markers; ++k, ++g) {
                out << marker_name(m, c, k);
                for (int i = 0; i < o.lines; ++i) out << ' ' << codes[i][g];
                out << ";\n";
            }
    } else {
        out << "Line";
        for (int c = 0; c < o.chromosomes; ++c)
            for (int k = 0; k < o.markers; ++k) out << ' ' << marker_name(m, c, k);
        out << ";\n";
        for (int i = 0; i < o.lines; ++i) {
            out << line_name(m, i);
            for (char code : codes[i]) out << ' ' << code;
            out << ";\n";
        }
    }
    out << "*MarkerEnd*;\n\n*TraitBegin*\n";
    // The environment and replication columns appear here under the same conditions as in the rows
    // below and in the yes/no settings above; the three places have to agree.
    if (o.environments > 1) out << "Env ";
    if (o.replications > 1) out << "Rep ";
    out << "Cross";
    for (int t = 0; t < o.traits; ++t) out << " T" << t + 1;
    out << ";\n";
    // values is indexed by trait first and observation second. Missing values arrive as NaN and
    // are written as '.'.
    for (std::size_t j = 0; j < obs.size(); ++j) {
        const Observation& ob = obs[j];
        if (o.environments > 1) out << 'E' << ob.env + 1 << ' ';
        if (o.replications > 1) out << 'R' << ob.rep + 1 << ' ';
        out << line_name(m, crosses[ob.cross].first) << 'x' << line_name(m, crosses[ob.cross].second);
        for (int t = 0; t < o.traits; ++t)
            out << ' ' << (std::isnan(values[t][j]) ? std::string(".") : format_fixed(values[t][j], 4));
        out << ";\n";
    }
    out << "*TraitEnd*;\n";
    finish(out, o.data_file);
}

// Trait values per trait and observation; NaN marks a missing value.
std::vector<std::vector<double>> trait_values(const Model& m, const std::vector<Observation>& obs,
                                              std::vector<double>& residual_var, double& genetic_var) {
    const Options& o = m.opt;
    // Noise and missing values have separate generators, and the noise is drawn even for a value
    // that is then dropped. Changing the share of missing traits therefore leaves the remaining
    // values as they were.
    Rng noise(o.seed, s_noise), miss(o.seed, s_miss_trait);
    genetic_var = m.qtls.empty() && m.epis.empty() ? 0.0 : variance(obs, genetic_part);
    // A given standard deviation comes first. Otherwise the variance follows from the
    // heritability: a genetic variance of 2 with h = 0.25 gives 2 x 0.75 / 0.25 = 6, and h = 1
    // gives 0. Without any genetic variance that formula would leave no noise at all, so 1 is
    // used.
    double base_var;
    if (o.residual_sd_given) base_var = o.residual_sd * o.residual_sd;
    else if (genetic_var > 0) base_var = genetic_var * (1.0 - o.heritability) / o.heritability;
    else base_var = 1.0;
    residual_var.assign(o.traits, base_var);
    std::vector<std::vector<double>> values(o.traits, std::vector<double>(obs.size()));
    // Traits are the inner loop, so the noise stream is dealt out across the traits of one
    // observation before the next. Asking for more traits thus also changes the noise of trait 1
    // from the second observation on.
    for (std::size_t j = 0; j < obs.size(); ++j)
        for (int t = 0; t < o.traits; ++t) {
            const Observation& ob = obs[j];
            const bool with_qtl = t == 0 || o.shared;
            double y = o.mean + o.env_effects[ob.env] + o.rep_effects[ob.rep] + (with_qtl ? ob.genetic : 0.0) +
                       std::sqrt(residual_var[t]) * noise.normal();
            if (miss.chance(o.missing_trait)) y = std::nan("");
            values[t][j] = y;
        }
    return values;
}

// A text as wide as its column or wider is not cut but gets one space, so cells stay apart even
// when the columns no longer line up.
std::string pad(const std::string& s, std::size_t w) { return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' '); }

// Left marker (from 0) of the interval holding position pos (the last interval
// for the last marker).
int interval_of(const Model& m, double pos) {
    // A position on a marker belongs to the interval starting there, except the last marker, which
    // has none. With markers at 0, 10 and 20, position 9.9 gives 0, and both 10 and 20 give 1. The
    // tolerance keeps a position that falls just short of a marker by rounding in the right
    // interval.
    int k = 0;
    while (k + 2 < m.opt.markers && pos >= m.marker_pos[k + 1] - 1e-9) ++k;
    return k;
}

// Report cells of a locus: chr-int, interval, position, from_left.
std::string locus_cells(const Model& m, int chr, double pos) {
    // With the default map, position 34 on the first chromosome becomes 1-4, C1M04-C1M05, 34.0 and
    // 4.0. The widths 9, 14, 10 and 11 are repeated in the heading lines of print_pairs and
    // print_report and must be changed together.
    const int k = interval_of(m, pos);
    return pad(std::to_string(chr + 1) + "-" + std::to_string(k + 1), 9) +
           pad(marker_name(m, chr, k) + "-" + marker_name(m, chr, k + 1), 14) + pad(format_fixed(pos, 1), 10) +
           pad(format_fixed(pos - m.marker_pos[k], 1), 11);
}

// The true epistatic pairs and their interactions with the environments.
void print_pairs(const Model& m) {
    const Options& o = m.opt;
    std::cout << "\nTrue epistatic pairs" << (o.traits > 1 ? (o.shared ? " (every trait)" : " (trait T1)") : "")
              << " (AmAe: maternal at locus 1 x offspring at locus 2; AeAm: offspring at locus 1 x maternal at locus 2):\n";
    std::cout << pad("Pair", 5) << pad("chr-int", 9) << pad("interval", 14) << pad("position", 10) << pad("from_left", 11)
              << pad("chr-int", 9) << pad("interval", 14) << pad("position", 10) << pad("from_left", 11) << pad("AmAm", 9)
              << pad("AeAe", 9) << pad("AmAe", 9) << "AeAm\n";
    for (std::size_t i = 0; i < m.epis.size(); ++i) {
        const EpiPair& p = m.epis[i];
        std::cout << pad(std::to_string(i + 1), 5) << locus_cells(m, p.chr[0], p.pos[0])
                  << locus_cells(m, p.chr[1], p.pos[1]);
        // The last column is written without padding so that the rows do not end in blanks.
        for (int e = 0; e < 4; ++e) std::cout << (e < 3 ? pad(format_fixed(p.eff[e], 4), 9) : format_fixed(p.eff[e], 4));
        std::cout << "\n";
    }
    // The order is that of EpiPair::env_eff.
    const char* names[4] = {"AmAmE", "AeAeE", "AmAeE", "AeAmE"};
    bool header = false;
    for (std::size_t i = 0; i < m.epis.size(); ++i)
        for (int e = 0; e < 4; ++e) {
            const std::vector<double>& v = m.epis[i].env_eff[e];
            // all_of is true for an empty list, so this passes over effects without interactions
            // as well as those whose values are all 0. The heading waits for the first line that
            // is really printed.
            if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; })) continue;
            if (!header) std::cout << "\nEpistasis-by-environment effects (environments E1 .. E" << o.environments << "):\n";
            header = true;
            std::cout << "Pair " << i + 1 << ' ' << names[e] << ':';
            for (double x : v) std::cout << ' ' << format_fixed(x, 4);
            std::cout << "\n";
        }
}

// Prints what was simulated, not estimates: effects and positions come from the model, the
// variances from the genetic values of this run. The residual variance is the one the noise was
// drawn with, not the variance of the noise that came out.
void print_report(const Model& m, const std::vector<Observation>& obs, const std::vector<double>& residual_var,
                  double genetic_var) {
    const std::size_t n_obs = obs.size();
    const Options& o = m.opt;
    // build_model admits only H, HW and K, so the last choice can only be K.
    const char* fname = o.map_function == "H" ? "Haldane" : o.map_function == "HW" ? "Haldane-Waddington" : "Kosambi";
    std::cout << "harrowvine-simulate, seed " << o.seed << "\n"
              << "Map file " << o.map_file << ": " << o.chromosomes << " chromosome(s) x " << o.markers
              << " markers, spacing " << format_short(o.spacing) << " cM (length " << format_short(m.marker_pos.back())
              << " cM), " << fname << " map function\n"
              << "Data file " << o.data_file << ": " << (o.endosperm ? "ENDOSPERM" : "EMBRYO") << " mode, " << o.lines
              << " lines, " << o.crosses << " crosses x " << o.seeds << " seed(s) x " << o.environments
              << " environment(s) x " << o.replications << " replication(s) = " << n_obs << " observations, "
              << o.traits << " trait(s)\n";
    // The split into a single-locus and an epistatic part is shown only when there are pairs;
    // without them the whole genetic variance comes from the QTLs.
    if (m.epis.empty())
        std::cout << "Trait T1: mean " << format_short(o.mean) << ", QTL variance " << format_fixed(genetic_var, 4)
                  << ", residual variance " << format_fixed(residual_var[0], 4) << "\n";
    else
        std::cout << "Trait T1: mean " << format_short(o.mean) << ", genetic variance " << format_fixed(genetic_var, 4)
                  << " (single-locus part " << format_fixed(variance(obs, main_part), 4) << ", epistatic part "
                  << format_fixed(variance(obs, epistatic_part), 4) << "), residual variance "
                  << format_fixed(residual_var[0], 4) << "\n";
    const char* shared_text = m.epis.empty() ? "the QTLs of T1" : "the QTLs and pairs of T1";
    const char* none_text = m.epis.empty() ? "no QTL" : "no QTL or pair";
    for (int t = 1; t < o.traits; ++t)
        std::cout << "Trait T" << t + 1 << ": " << (o.shared ? shared_text : none_text) << ", residual variance "
                  << format_fixed(residual_var[t], 4) << "\n";
    if (o.environments > 1) {
        std::cout << "Environment effects:";
        for (int e = 0; e < o.environments; ++e) std::cout << " E" << e + 1 << ' ' << format_short(o.env_effects[e]);
        std::cout << "\n";
    }
    if (o.replications > 1) {
        std::cout << "Replication effects:";
        for (int r = 0; r < o.replications; ++r) std::cout << " R" << r + 1 << ' ' << format_short(o.rep_effects[r]);
        std::cout << "\n";
    }
    std::cout << "\nTrue QTLs" << (o.traits > 1 ? (o.shared ? " (every trait)" : " (trait T1)") : "") << ":\n";
    // A model may have pairs and no QTL, so the pairs are printed here as well before leaving
    // early.
    if (m.qtls.empty()) {
        std::cout << "none\n";
        if (!m.epis.empty()) print_pairs(m);
        return;
    }
    std::cout << pad("QTL", 5) << pad("chr-int", 9) << pad("interval", 14) << pad("position", 10) << pad("from_left", 11)
              << pad("Am", 9) << pad("Ae", 9) << pad("Dm", 9) << "De\n";
    for (std::size_t i = 0; i < m.qtls.size(); ++i) {
        const Qtl& q = m.qtls[i];
        std::cout << pad(std::to_string(i + 1), 5) << locus_cells(m, q.chr, q.pos);
        for (int e = 0; e < 4; ++e) std::cout << (e < 3 ? pad(format_fixed(q.eff[e], 4), 9) : format_fixed(q.eff[e], 4));
        std::cout << "\n";
    }
    // The order is that of Qtl::env_eff.
    const char* names[4] = {"AmE", "AeE", "DmE", "DeE"};
    bool header = false;
    for (std::size_t i = 0; i < m.qtls.size(); ++i)
        for (int e = 0; e < 4; ++e) {
            const std::vector<double>& v = m.qtls[i].env_eff[e];
            if (std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; })) continue;
            if (!header) std::cout << "\nQTL-by-environment effects (environments E1 .. E" << o.environments << "):\n";
            header = true;
            std::cout << "QTL " << i + 1 << ' ' << names[e] << ':';
            for (double v : m.qtls[i].env_eff[e]) std::cout << ' ' << format_fixed(v, 4);
            std::cout << "\n";
        }
    if (!m.epis.empty()) print_pairs(m);
}

} // namespace

// Everything is computed before the first file is opened, so a wrong option leaves existing files
// untouched. The steps depend on each other in this order: model, lines, crosses, seeds, trait
// values. Errors arrive as thrown messages and end the program with status 2; help, version and a
// completed run return 0.
int main(int argc, char** argv) {
    // Handled before parse_options, which refuses --version together with other arguments.
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "harrowvine-simulate 1.0\n";
        return 0;
    }
    try {
        bool help = false;
        Options opt = parse_options(argc, argv, help);
        if (help) {
            std::cout << help_text;
            return 0;
        }
        const Model m = build_model(opt);
        const std::vector<Line> lines = simulate_lines(m);
        const std::vector<std::pair<int, int>> crosses = simulate_crosses(m);
        const std::vector<Observation> obs = simulate_seeds(m, lines, crosses);
        std::vector<double> residual_var;
        double genetic_var = 0;
        // Fills residual_var and genetic_var for the report as well as returning the values, so it
        // has to run before print_report.
        const std::vector<std::vector<double>> values = trait_values(m, obs, residual_var, genetic_var);
        // If writing the data file fails, the new map file has already replaced the old one and
        // stays. The report comes last, so it appears only after both files were closed without an
        // error.
        write_map(m);
        write_data(m, lines, crosses, obs, values);
        print_report(m, obs, residual_var, genetic_var);
    } catch (const std::string& msg) {
        std::cerr << "harrowvine-simulate: " << msg << "\n" << usage_line;
        return 2;
    } catch (const char* msg) {
        std::cerr << "harrowvine-simulate: " << msg << "\n" << usage_line;
        return 2;
    }
    return 0;
}
