// The nearest of a list of names to a word that matches none, for the
// "did you mean" hints of the settings keys and the --traits names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Edit distance of two words, ignoring letter case (insertions, deletions and
// substitutions of one character each count 1).
std::size_t edit_distance(const std::string& a, const std::string& b);

// The name of `names` nearest to `word` (the first of equally near ones);
// empty when `names` is empty.
std::string closest_name(const std::string& word, const std::vector<std::string>& names);
