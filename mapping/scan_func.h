// Sizes of the genome scans, computed without overflow before any work is done.
#pragma once

class data;

namespace ScanFunc {

// Largest number of scan positions a trait's 1D scan may test; a step that
// asks for more stops the run before the scan.
inline constexpr long long max_scan_positions = 10000000;

// The peak window in scan steps: the integer part of window / step, capped at
// `positions` (a window wider than the whole profile covers all of it). A step
// far below the window would overflow an int otherwise.
int window_steps(double window, double step, int positions);

// Number of positions 0, step, 2 step, ... below the length of each marker
// interval, summed over the map (an interval of length 0 has none). Counted
// arithmetically, so a tiny step costs no time; saturates at the largest long
// long.
long long count_scan_positions(const data& pop, double step);

// Throws "Too many scan positions (N), please increase \"_walk_speed\"!" when
// the 1D scan with `step` would test more than max_scan_positions positions.
void check_scan_size(const data& pop, double step);

}  // namespace ScanFunc
