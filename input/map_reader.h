// Reader of the map file: chromosomes, marker counts, distance unit, map
// function, chromosome names and marker distances.
#pragma once

#include <string>
#include <vector>

class data;

// Reads the map file `file_name` into `pop` (chr_num, marker_num, chr_names,
// unit_factor, dist in cM, and map_func when the file names a map
// function). Throws the first fault found, as a fixed `const char*`
// message or an assembled std::string. The warnings of position_warnings go
// to standard error, one line each; the map is read as it stands.
void read_map(const std::string& file_name, data& pop);

// One warning (without line end) for every chromosome of a read map whose
// distances look like cumulative positions: it has at least five markers,
// every distance between markers is larger than the one before, and the
// chromosome comes to more than 300 cM. A map of positions 0, 10, 20, ...
// written where distances belong grows like that; a real map does not.
std::vector<std::string> position_warnings(const data& pop);
