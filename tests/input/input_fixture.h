// Helpers of the input tests: files written from strings into a private
// folder, the message and kind of a thrown failure, a guard that restores the
// map-function selector, and the text of a small valid map and data file
// (3 chromosomes with 5, 3 and 4 markers; 4 lines; 6 crosses).
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/scratch.h"

namespace input_test {

// A private folder removed with everything in it when the object goes.
using hv_test::temp_dir;

// What a call threw: the text and whether it was a plain C string.
struct thrown {
    bool any = false;
    bool plain = false;
    std::string text;
};

inline thrown catch_message(const std::function<void()>& f) {
    thrown t;
    try {
        f();
    } catch (const char* s) {
        t = {true, true, s};
    } catch (const std::string& s) {
        t = {true, false, s};
    }
    return t;
}

// Replaces the first occurrence of `from` in `text` (which must be there).
inline std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    const auto p = text.find(from);
    if (p == std::string::npos) throw std::runtime_error("fixture text lacks: " + from);
    return text.replace(p, from.size(), to);
}

// Replaces every occurrence of `from` in `text`.
inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size())) {
        text.replace(p, from.size(), to);
    }
    return text;
}

// Chromosome 1: positions 0, 10, 30, 35, 65; chromosome 2: 0, 12, 20;
// chromosome 3: 0, 5, 20, 27 (cM).
inline const std::string valid_map =
    "# three linkage groups\n"
    "_Chromosomes 3\n"
    "_MarkerNumbers 5 3 4\n"
    "_DistanceUnit cM\n"
    "_MapFunction K\n"
    "*MapBegin*\n"
    "Marker C1 C2 C3\n"
    "1 0 0 0\n"
    "2 10 12 5\n"
    "3 20 8 15\n"
    "4 5 7\n"
    "5 30\n"
    "*MapEnd*\n";

inline const std::string valid_header =
    "_Population IF2RND\n"
    "_Mode EMBRYO\n"
    "_Genotypes 4\n"
    "_Observations 6\n"
    "_TotalMarker 12\n"
    "_TraitNumber 2\n"
    "_MarkerCode P1=A P2=B F1=H F1P1=D F1P2=C\n"
    "_Environments no\n"
    "_Replications no\n";

// Marker block, one line per record: line L1 .. L4 at markers M1 .. M12.
inline const std::string valid_markers =
    "*MarkerBegin*\n"
    "Line M1 M2 M3 M4 M5 M6 M7 M8 M9 M10 M11 M12;\n"
    "L1 A A A B B H A . A B B A;\n"
    "L2 B B H A A A B B . A A B;\n"
    "L3 A H B B D A A B A C B B;\n"
    "L4 . A A A B B H A B A . A;\n"
    "*MarkerEnd*;\n";

// The same genotypes, one marker per record.
inline const std::string valid_markers_by_marker =
    "*MarkerBegin*\n"
    "#mk L1 L2 L3 L4;\n"
    "M1 A B A .;\n"
    "M2 A B H A;\n"
    "M3 A H B A;\n"
    "M4 B A B A;\n"
    "M5 B A D B;\n"
    "M6 H A A B;\n"
    "M7 A B A H;\n"
    "M8 . B B A;\n"
    "M9 A . A B;\n"
    "M10 B A C A;\n"
    "M11 B A B .;\n"
    "M12 A B B A;\n"
    "*MarkerEnd*;\n";

// Trait T2 is missing for observations 1 and 4 (from 0).
inline const std::string valid_traits =
    "*TraitBegin*\n"
    "Cross T1 T2;\n"
    "L1xL2 1.5 10;\n"
    "L2xL3 2.5 .;\n"
    "l3-l4 3.5 30;\n"
    "L4XL1 4.5 40;\n"
    "L1xL3 5.5 .;\n"
    "L2xL4 6.5 60;\n"
    "*TraitEnd*;\n";

inline const std::string valid_data = valid_header + valid_markers + valid_traits;

}  // namespace input_test
