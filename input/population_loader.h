// Builds and fills the run's population object from the map and data files.
#pragma once

#include <memory>
#include <string>

#include "input/data.h"

// Reads the map file, computes the map length, reads the data file and sets
// the prior genotype frequencies. The object is a `data` (endosperm
// coefficients) when the data file's _Mode word is exactly "ENDOSPERM", and a
// `data_embryo` otherwise (another word, or no _Mode line). Throws the first
// fault found by the readers; a map file that cannot be opened is reported
// before anything about the data file.
//
// When `context` is given, it tells the caller after a failure which file was
// being read: `role` "map file" or "data file", `file` its name, and
// `detail` the reason the data reader gives beside its message (read_data).
struct load_context {
    std::string role;
    std::string file;
    std::string detail;
};
std::unique_ptr<data> load_population(const std::string& map_file, const std::string& data_file,
                                      load_context* context = nullptr);
