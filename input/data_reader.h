// Reader of the data file: header counts and codes, the marker block (line per
// record, or marker per record after "#mk"), and the trait block with its
// environment, replication and cross labels.
#pragma once

#include <string>

class data;

// Reads the data file `file_name` into `pop`, whose map must already be read
// (the total marker count is checked against it). Fills the header fields,
// marker_names, line_names, geno, trait_names, the environment and
// replication levels and labels, obs_names, trait_text, present_obs,
// missing_obs, parents, env_num and rep_num. Throws the first fault found, as
// a fixed `const char*` message or an assembled std::string. No list is sized
// from a header count before the records confirm it.
//
// Besides the layout, the trait values are checked after everything else:
// each trait needs a present value, every present value must be a decimal
// number as a whole (not "NA", "12abc", "nan" or "inf") below 1e50 in
// magnitude, and a trait whose present values are all equal
// cannot be mapped; each of these faults names the trait (and the value and
// its data record) in its message.
void read_data(const std::string& file_name, data& pop);
