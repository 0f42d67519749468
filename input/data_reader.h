// Reader of the data file: header counts and codes, the marker block (line per
// record, or marker per record after "#mk"), and the trait block with its
// environment, replication and cross labels.
#pragma once

#include <string>
#include <vector>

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
// every present value must be a decimal number as a whole (not "NA",
// "12abc", "nan" or "inf") below 1e50 in magnitude, each fault naming the
// trait, the value and its data record in its message. A trait with no
// present value, or whose present values are all equal, cannot be mapped:
// trait_faults says so and the caller leaves it out (mappable_traits); only
// when this holds for every trait is it an error, with the first trait's
// trait_fault_message.
//
// Where a message alone cannot say what is wrong (a trait header record with
// too many words, as a comma inside a trait name makes it), the reason goes
// to `detail` when it is given, for the caller to show beside the message.
void read_data(const std::string& file_name, data& pop, std::string* detail = nullptr);

// The message of a trait that cannot be mapped: "No value of trait \"T\" is
// present in data file!" or "All values of trait \"T\" are the same in data
// file, the trait can not be mapped!".
std::string trait_fault_message(const data& pop, int t);

// The traits (indices, ascending) that can be mapped.
std::vector<int> mappable_traits(const data& pop);
