// Reader of the map file: chromosomes, marker counts, distance unit, map
// function, chromosome names and marker distances.
#pragma once

#include <string>

class data;

// Reads the map file `file_name` into `pop` (chr_num, marker_num, chr_names,
// unit_factor, dist in cM) and sets run_settings.map_func when the file names
// a map function. Throws the first fault found, as a fixed `const char*`
// message or an assembled std::string.
void read_map(const std::string& file_name, data& pop);
