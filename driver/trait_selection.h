// The traits a run analyses: the --traits list (numbers from 1, ranges such
// as 2-5, or names, comma-separated) resolved against the data file.
#pragma once

#include <string>
#include <vector>

class data;

// One item of a trait list: a range of numbers (first == last for a single
// number) or, when `name` is not empty, a trait name.
struct trait_item {
    int first = 0;
    int last = 0;
    std::string name;
};

// Splits a trait list. An item of digits is a number, two such joined by '-'
// a range (its first number not above its last); any other item is a name.
// Throws a std::string naming the fault for an empty list or item, a number
// 0 or one too large for an int, a reversed range, and an item of digits and
// dashes that is no number and no range ("1-", "-1").
std::vector<trait_item> parse_trait_list(const std::string& list);

// The traits of `pop` named by `items`: ascending indices, each once, in
// trait order whatever the order of the list. A name is the trait of that
// exact name, or else the first whose name differs only in letter case (as
// harrowvine-plot matches names). Throws a std::string naming the first item
// that matches no trait of the data file `data_file`, with the nearest name:
// "The trait \"NAME\" of --traits is not in the data file \"FILE\" (did you
// mean \"NEAREST\"?)!".
std::vector<int> select_traits(const std::vector<trait_item>& items, const data& pop, const std::string& data_file);
