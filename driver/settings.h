// The run's settings record and the settings file harrowvine.conf.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "mapping/mapping_options.h"

// One field per key of harrowvine.conf, named after the key. The program
// fills one record before any other work and passes it on; afterwards it is
// only read. (The map function belongs to the map: data::get_map_func.) A new
// record holds the default of every key (settings_keys).
struct settings {
    settings();

    double _SL_filter_marker;
    int _grouping_criteria;
    double _SL_grouping;
    double _critical_distance;
    int _critical_marker_number;
    int _map_epistasis;
    int _map_high_order_epistasis;
    int _2D_scan;
    double _SL_marker;
    double _test_window;
    double _walk_speed;
    double _filter_window;
    double _SL_QTL;
    int _permutation_times;
    int _Gibbs_sample_size;
    int _superior_genotype_prediction;
    double _SL_effect;
    int _show_F_value;
    int _show_all_peaks;
    int _max_decimal;
    // Read when the file has it, never written into the default file: the
    // effect tests of the mapping calibrated for few environments (1), or
    // those of the default (0). The argument form's --calibrated sets it.
    int _calibrated_tests;
};

// A section title of the default file, between two lines of `rule` hashes.
struct settings_section {
    const char* title;
    int rule;
};

// One key of the settings file, the one place that names it: its field of the
// record (a double or an int field), its default, the accepted closed range
// (and whether 0 is accepted besides it), the message thrown for a bad value,
// where its value goes in the mapping options (none for the keys only the
// driver reads, or no one), and how the default file writes it. The reader,
// the default file, the values of the run record, the mapping options and the
// check of unknown keys are all made from the list of them (settings_keys).
struct settings_key {
    const char* key;  // as the record, the messages and the run record spell it
    double settings::*real;
    int settings::*whole;
    double default_value;
    double low;
    double high;
    bool zero_too;
    std::string message;  // "Invalid option after \"KEY\" in the config file!" (some without the "!")
    // Sets the key's field of the mapping options from its value; null when
    // the mapping does not use the key.
    void (*to_options)(mapping_options& o, double value);
    // In the default file: the title of the section it opens (null for none),
    // its comment (null when the file does not write the key) and the
    // spelling it is written with (null for `key`).
    const settings_section* section;
    const char* comment;
    const char* written;
    // Whether the reader reads it: false for a key the default file writes
    // for information only, with the fixed value `fixed_text`.
    bool read;
    const char* fixed_text;

    const char* written_key() const { return written != nullptr ? written : key; }
};

// Every key of the settings file, in the order of the default file, the keys
// it does not write last.
const std::vector<settings_key>& settings_keys();

// Name of the settings file, read from the current directory.
inline constexpr const char* settings_file_name = "harrowvine.conf";

// Resets `s` to the defaults, then reads harrowvine.conf from the current
// directory into it. When there is no such file, the default file is written
// instead (write_default_settings); a file that exists but cannot be read
// throws "Can not read the settings file \"harrowvine.conf\"!" and is never
// written over. A folder under the name throws "The settings file
// \"harrowvine.conf\" is a folder!", a file with a NUL byte or another control
// character that is no white space "The settings file \"harrowvine.conf\" is
// not a text file!" (std::string messages). Throws the key's
// "Invalid option after ..." message (const char*) on a value that is out of
// range or cannot be read as a number (or, for a whole-number key, a
// fraction such as 1000.9). Returns whether the default file was
// written. Unknown keys are reported on `warnings` when it is given (see
// read_settings).
bool load_settings(settings& s, std::ostream* warnings = nullptr);

// Resets `s` to the defaults, then reads the settings file `path` into it. A
// file that cannot be opened is an error (nothing is written in its place):
// the std::string "Can not open the settings file \"PATH\"!" is thrown. A
// folder, a file that is no text and bad values throw as load_settings does.
// A file that sets no key (empty, or only comments) is read, with the note
// "PATH: NOTE: the settings file sets no key; every setting is at its
// default" on `warnings`.
void load_settings_file(const std::string& path, settings& s, std::ostream* warnings = nullptr);

// Creates (or empties) harrowvine.conf in the current directory and writes the
// default file with the default values. Throws
// "Can not create the configuration file \"harrowvine.conf\"!" when the file
// cannot be created or written.
void write_default_settings();

// Reads settings text word by word into `s`: a word starting with '#' skips the
// rest of its line; a word equal to a key (ignoring letter case) is followed by
// its value; every other word is ignored. Keys absent from the text keep the
// values `s` holds. Throws the key's message (const char*) on an unreadable or
// out-of-range value; the keys read before it keep their new values.
//
// When `warnings` is given, every ignored word that starts with '_' (a key
// misspelt, most likely) is reported there on a line of its own, with the
// nearest key: "LABEL: unknown key \"WORD\" (did you mean \"KEY\"?), ignored".
// `_map_function`, which the default file writes for information, is not
// reported.
// Returns the number of values read.
int read_settings(std::istream& in, settings& s, const std::string& file_label = settings_file_name,
                  std::ostream* warnings = nullptr);

// Every key of the file with its value in `s`, in the order of the default
// file: doubles in the shortest text that reads back as the same value (so
// equal texts mean equal values), whole numbers as they are.
std::vector<std::pair<std::string, std::string>> setting_values(const settings& s);

// Writes the text of the default settings file, with the values of `s`, to
// `out`. Numbers use the stream's default notation (six significant digits).
void write_settings(std::ostream& out, const settings& s);

// The choices the numbers of the settings file (and of the run record) stand
// for, and back: 0 permutations is the false discovery rate, any other count
// permutation thresholds with that many permutations; a Gibbs sample size of
// 0 is the jackknife, any other the Gibbs sampler with that sample size.
threshold_choice threshold_choice_of(int permutation_times);
int permutation_times_of(const threshold_choice& c);
resampling_choice resampling_choice_of(int Gibbs_sample_size);
int Gibbs_sample_size_of(const resampling_choice& c);

// The fields of `s` the mapping objects and the result writers use.
mapping_options mapping_options_of(const settings& s);
