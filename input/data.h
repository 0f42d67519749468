// The population object: the genetic map, the marker genotypes of the inbred
// lines and the trait records of their crosses, with every query the analyses
// make. `data` gives maternal and triploid-endosperm coefficients;
// `data_embryo` (data_embryo.h) overrides the four coefficient operations for
// the diploid embryo.
//
// Filled by read_map, compute_map_length, read_data and init_prior, in this
// order (population_loader.h does all of it); read-only afterwards. The members
// are public so that the readers can fill them (tests and the extra programs
// read them too); the analyses (mapping/, selection/) use only the operations
// below.
//
// Indexing: chromosomes `chr` from 0; marker positions `pos` within a
// chromosome from 0; global marker numbers `g` from 1 over all markers in map
// order; traits `t` from 0. Per-trait lists hold the present observations of
// the trait only, in ascending observation order. The queries do no range
// checking: callers keep indices in range.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "input/genet_func.h"
#include "numeric/types.h"

// Genotype class indices into data::marker_codes, and their names as the data
// file's _MarkerCode line writes them.
enum marker_class { code_P1 = 0, code_P2 = 1, code_F1 = 2, code_F1P1 = 3, code_F1P2 = 4 };
inline constexpr const char* marker_class_names[5] = {"P1", "P2", "F1", "F1P1", "F1P2"};

// Why a trait cannot be mapped: no present value, or one value throughout.
enum class trait_fault { none, no_value, same_value };

class data {
public:
    data() = default;
    virtual ~data() = default;
    data& operator=(const data&) = delete;
    data& operator=(data&&) = delete;

    // ---- members (filled by the readers) ----
    double unit_factor = 1;              // 1 for cM, 100 for M
    std::vector<std::string> chr_names;  // per chromosome
    std::vector<int> marker_num;         // per chromosome, each >= 2
    std::vector<Vec> dist;               // per chromosome: [0] first-marker position, [k] distance k-1..k (cM)
    int chr_num = 0;
    double map_length = 0;                          // cM
    map_function map_func = map_function::kosambi;  // of the map file
    std::string pop_name;                           // upper-cased population word
    std::string mode;                               // mode word as written; empty when absent
    int pop_type = 0;                               // 5 for IF2RND
    int obs_num = 0;
    int line_num = 0;
    bool has_rep = false;
    bool has_env = false;
    int total_marker = 0;
    int trait_num = 0;
    std::array<char, 5> marker_codes{};                  // code of P1, P2, F1, F1P1, F1P2; 0 = no code
    std::vector<std::vector<std::string>> marker_names;  // per chromosome, in map order
    std::vector<std::string> line_names;                 // per line
    std::vector<std::vector<std::string>> geno;          // [chr][line]: one code character per marker of chr
    std::vector<std::string> trait_names;                // per trait
    int rep_num = 1;
    int env_num = 1;
    std::vector<std::string> rep_levels;  // distinct labels, in order of first appearance
    std::vector<std::string> env_levels;
    std::vector<std::string> obs_rep;                      // per observation (empty without the column)
    std::vector<std::string> obs_env;                      // per observation (empty without the column)
    std::vector<std::string> obs_names;                    // per observation: cross label
    std::vector<std::vector<int>> present_obs;             // per trait: ascending observation indices
    std::vector<std::vector<std::string>> trait_text;      // [t][observation]: value as written
    std::vector<std::vector<int>> missing_obs;             // per trait: ascending observation indices
    Vec prior;                                             // 0.25, 0.5, 0.25 for P1, F1, P2
    std::vector<std::array<std::vector<int>, 2>> parents;  // [t][0] mother, [t][1] father line, per present observation
    std::vector<int> trait_numbers;                        // per trait: its number in the data file, from 1
    std::vector<trait_fault> trait_faults;                 // per trait

    // ---- map ----
    // Entry k of chr's distance list (cM).
    virtual double get_dist(int chr, int k) const;
    // Position of marker pos on chr: sum of entries 0..pos; 0 when pos < 0.
    virtual double get_pos(int chr, int pos) const;
    // Distance between markers a and b of chr (either order); 0 when a == b.
    virtual double get_span(int chr, int a, int b) const;
    virtual double get_map_length() const;
    // map_length / (total_marker - chr_num): the mean interval length.
    virtual double get_mean_interval() const;
    // Position, counted from 1, of the first marker of chr named exactly
    // `name` (letter case included); -1 when there is none.
    virtual int find_marker(int chr, const std::string& name) const;
    virtual int get_marker_num(int chr) const;
    virtual int get_chr_num() const;
    // Chromosome of global marker g (0 when there are no chromosomes).
    virtual int get_chr_of(int g) const;
    // Position of global marker g within its chromosome.
    virtual int get_pos_in_chr(int g) const;
    virtual bool is_first_marker(int g) const;
    virtual bool is_last_marker(int g) const;
    // Names of markers pos and pos + 1 of chr, the flanks of interval pos.
    virtual void get_flank_names(int chr, int pos, std::string& left, std::string& right) const;
    virtual std::string get_marker_name(int g) const;
    virtual int get_total_marker() const;
    // Length of the longest marker name.
    virtual int get_max_name_len() const;
    // Name of chr as the map file gives it; its number (from 1) when the map
    // gives it none.
    virtual std::string get_chr_name(int chr) const;
    // The map function of the map file, and the recombination fraction of a
    // distance d (cM) under it (GenetFunc::r).
    virtual map_function get_map_func() const;
    virtual double recombination(double d) const;

    // ---- lines ----
    virtual int get_line_num() const;
    virtual const std::string& get_line_name(int line) const;
    // Length of the longest line name.
    virtual int get_max_line_name_len() const;
    // Marker code of line `line` at marker pos of chr, as the data file
    // writes it.
    virtual char get_marker_code(int chr, int line, int pos) const;

    // ---- traits and observations (per trait: present observations only) ----
    virtual int get_trait_num() const;
    virtual std::string get_trait_name(int t) const;
    // n_t copies of pop_name.
    virtual void get_pop_labels(int t, std::vector<std::string>& out) const;
    virtual int get_env_num() const;
    virtual int get_rep_num() const;
    virtual std::string get_mode() const;
    // Environment / replication label of each present observation of t
    // (empty labels when the file has no such column).
    virtual std::vector<std::string> get_env_labels(int t) const;
    virtual std::vector<std::string> get_rep_labels(int t) const;
    // The values of the present observations of t as decimal numbers.
    virtual void get_trait_values(int t, Vec& out) const;
    // Mother and father line of each present observation of t.
    virtual const std::vector<int>& get_mothers(int t) const;
    virtual const std::vector<int>& get_fathers(int t) const;

    // ---- coefficients (data_coeff.cpp) ----
    // Whether the offspring coefficients are those of the triploid endosperm
    // (data) or of the diploid embryo (data_embryo).
    virtual bool endosperm_offspring() const;
    // out gets total_marker tables (entry g - 1 for global marker g), each
    // 2 columns (0 maternal, 1 offspring) of n_t entries (present
    // observations of t): additive resp. dominance coefficients.
    virtual void marker_coeff_a(int t, std::vector<Mat>& out) const;
    virtual void marker_coeff_d(int t, std::vector<Mat>& out) const;
    // out gets the 2 x n_t table of a putative QTL in interval pos of chr,
    // r_left / r_right being the recombination fractions to markers pos and
    // pos + 1.
    virtual void qtl_coeff_a(Mat& out, int t, int chr, int pos, double r_left, double r_right) const;
    virtual void qtl_coeff_d(Mat& out, int t, int chr, int pos, double r_left, double r_right) const;
    // The same tables in a compact form: marker_line_probs gives, per marker
    // (entry g - 1), the probabilities (P1, F1, P2) of every line (line l at
    // 3 l .. 3 l + 2; 0 for a line that is a parent of no present
    // observation); marker_columns_a/_d make one marker's two columns from
    // its entry into maternal[0 .. n_t) and offspring[0 .. n_t), the same
    // numbers as the tables.
    void marker_line_probs(std::vector<Vec>& out) const;
    virtual void marker_columns_a(int t, const double* line_probs, double* maternal, double* offspring) const;
    virtual void marker_columns_d(int t, const double* line_probs, double* maternal, double* offspring) const;

    virtual std::vector<std::string> get_obs_names(int t) const;
    // Upper-cases every cross label and line name.
    virtual void to_upper_names();
    // out becomes the 3 x 3 (row = from, column = to) transition matrix of one
    // step with recombination fraction r into a position of marker code `code`;
    // the columns the code excludes are 0.
    virtual void trans_matrix(Mat& out, double r, char code) const;
    virtual void init_prior();

    // ---- non-virtual ----
    // Number of trait t in the data file, from 1 (t + 1 until traits are left out).
    int get_trait_number(int t) const { return t < static_cast<int>(trait_numbers.size()) ? trait_numbers[t] : t + 1; }
    // Keeps only the traits `kept` (ascending indices into the current
    // traits) with every per-trait list; the kept traits keep their numbers.
    void keep_traits(const std::vector<int>& kept);
    // Sums the first marker_num entries of every distance list that are
    // positive into map_length. Called once, right after the map is read.
    void compute_map_length();
    // Probabilities (P1, F1, P2) of line `line` at a point of chr between the
    // markers `left` (may be -1) and `right`, `code` restricting the point's
    // own genotype, r_left / r_right the fractions from the point to the two
    // markers. Throws for negative indices or fractions outside 0..0.5.
    void calcu_pk(int chr, int line, int left, int right, char code, double r_left, double r_right, Vec& out) const;
    // Probabilities (P1, F1, P2) of line `line` at marker pos of chr.
    void marker_geno_prob(int chr, int pos, int line, Vec& out) const;

protected:
    // A filled object may be moved into a derived class (the loader does this
    // once it knows the mode word). No copies.
    data(data&&) = default;

    // Class of a marker code character (marker_class), or -1 for '.' and any
    // character that is none of the codes.
    int code_class(char code) const;

    // The coefficient formulas: maternal and endosperm additive, maternal and
    // embryo additive, maternal and offspring dominance (the same for both
    // tissues).
    enum class coeff_kind { endosperm_a, embryo_a, dominance };
    // The tables of marker_coeff_a/_d for the given formula.
    void marker_coeff(int t, coeff_kind kind, std::vector<Mat>& out) const;
    // The table of qtl_coeff_a/_d for the given formula.
    void qtl_coeff(Mat& out, int t, int chr, int pos, double r_left, double r_right, coeff_kind kind) const;
    // The columns of marker_columns_a/_d for the given formula.
    void marker_columns(int t, coeff_kind kind, const double* line_probs, double* maternal, double* offspring) const;

private:
    // Probabilities into p[3]. step_r(k) gives the recombination fraction of
    // the interval between markers k-1 and k of chr.
    template <class StepR>
    void geno_prob(int chr, int line, int left, int right, char code, double r_left, double r_right,
                   const StepR& step_r, double* p) const;
    // marker_geno_prob with interval_r[k] = GenetFunc::r(get_dist(chr, k), map_func).
    void marker_prob(int chr, int pos, int line, const double* interval_r, double* p) const;
    // marker_line_probs for the lines `lines` only.
    void line_probs(const std::vector<int>& lines, std::vector<Vec>& out) const;
};
