// The lab's genotype codes and the genotype classes of the data file.
#pragma once

#include <map>
#include <string>

namespace hv_import {

// Codes written to the data file: P1, P2, F1, F1P1, F1P2 and missing.
inline constexpr char code_p1 = 'A';
inline constexpr char code_p2 = 'B';
inline constexpr char code_f1 = 'H';
inline constexpr char code_f1p1 = 'D';
inline constexpr char code_f1p2 = 'C';
inline constexpr char code_missing = '.';

// Lab code -> data-file code. An empty cell is always missing.
class genotype_codes {
public:
    // A, B, H, D, C for P1, P2, F1, F1P1, F1P2; "-", "NA" and "." missing.
    genotype_codes();

    // Applies `--codes` text: CLASS=CODE[/CODE...] entries separated by
    // commas, CLASS one of P1, P2, F1, F1P1, F1P2, missing (any letter
    // case). A class named takes the codes given in place of its defaults,
    // and a code given is taken away from every other class. Throws
    // import_error on a malformed entry and on a code given to two classes.
    void apply(const std::string& text);

    // The data-file code of `lab` (compared exactly, letter case included);
    // 0 when it is none of the codes.
    char lookup(const std::string& lab) const;

    // "P1 A, P2 B, F1 H, F1P1 D, F1P2 C, missing - NA . or empty", for messages.
    std::string describe() const;

private:
    std::map<std::string, char> codes_;
};

}  // namespace hv_import
