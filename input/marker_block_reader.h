// The marker block of the data file, in either layout.
#pragma once

#include <istream>

class data;

// Reads the marker records from the current position of `in` (just after the
// word *MARKERBEGIN*) up to *MARKEREND*, checks their counts against
// pop.line_num and pop.total_marker, and fills pop.line_names,
// pop.marker_names (per chromosome, split by pop.marker_num) and pop.geno.
// Every genotype character must be one of pop.marker_codes or '.'.
// Layouts: a header record starting with "#mk" gives the line names and each
// following record one marker; otherwise the header gives the marker names and
// each following record one line.
void read_marker_block(std::istream& in, data& pop);
