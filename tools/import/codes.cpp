/*
 * Translates the text of a genotype cell into a one-character class code through a map that starts
 * with default codes and can be changed by option text. The table of classes drives the defaults,
 * the class names that apply accepts and the order in which describe lists them. Apply has to run
 * before the lookups that should see its codes, since lookup and describe read the map as it
 * stands.
 */
#include "tools/import/codes.h"

#include <vector>

#include "input/str_func.h"
#include "tools/import/import_error.h"

namespace hv_import {

namespace {

struct code_class {
    const char* name;
    char code;
};
const code_class classes[] = {{"P1", code_p1},     {"P2", code_p2},     {"F1", code_f1},
                              {"F1P1", code_f1p1}, {"F1P2", code_f1p2}, {"MISSING", code_missing}};

// The class as --codes names it.
std::string class_label(const code_class& c) { return c.code == code_missing ? "missing" : c.name; }

// Keeps empty parts: "A//B" gives "A", "" and "B", and an empty text gives one empty part. So
// "P1=" reaches the empty-code error in apply.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto p = text.find(sep, start);
        parts.push_back(text.substr(start, p - start));
        if (p == std::string::npos) return parts;
        start = p + 1;
    }
}

}  // namespace

genotype_codes::genotype_codes() {
    for (const auto& c : classes) {
        if (c.code != code_missing) codes_[std::string(1, c.code)] = c.code;
    }
    for (const char* m : {"-", "NA", "."}) codes_[m] = code_missing;
}

void genotype_codes::apply(const std::string& text) {
    std::map<char, std::vector<std::string>> given;
    // A code repeated within one class passes; only a second class for it is an error.
    std::map<std::string, const code_class*> given_to;  // code -> the class it was first given to
    for (const auto& entry : split(text, ',')) {
        const auto eq = entry.find('=');
        std::string name = entry.substr(0, eq);
        StrFunc::to_upper(name);
        const code_class* cls = nullptr;
        for (const auto& c : classes) {
            if (name == c.name) cls = &c;
        }
        if (eq == std::string::npos || !cls) {
            throw import_error("--codes: \"" + entry +
                               "\" is not of the form CLASS=CODE with CLASS one of P1, P2, F1, F1P1, F1P2, missing");
        }
        for (const auto& code : split(entry.substr(eq + 1), '/')) {
            if (code.empty())
                throw import_error("--codes: \"" + entry + "\" has an empty code (an empty cell is always missing)");
            const auto first = given_to.emplace(code, cls);
            if (first.first->second != cls) {
                throw import_error("--codes: the code \"" + code + "\" is given to two classes, " +
                                   class_label(*first.first->second) + " and " + class_label(*cls) +
                                   "; a code stands for one class");
            }
            given[cls->code].push_back(code);
        }
    }
    // Two passes over the map, begun only after the whole text has parsed, so a throw above leaves
    // the codes unchanged. With "P1=H" the first pass erases "A", the default of P1, and the
    // second moves "H" from F1 to P1, which leaves F1 with no code.
    for (auto it = codes_.begin(); it != codes_.end();) {
        it = given.count(it->second) ? codes_.erase(it) : std::next(it);
    }
    for (const auto& [cls, list] : given) {
        for (const auto& code : list) codes_[code] = cls;
    }
}

char genotype_codes::lookup(const std::string& lab) const {
    if (lab.empty()) return code_missing;
    const auto it = codes_.find(lab);
    return it == codes_.end() ? 0 : it->second;
}

std::string genotype_codes::describe() const {
    std::string s;
    for (const auto& c : classes) {
        std::string list;
        for (const auto& [lab, code] : codes_) {
            if (code == c.code) list += (list.empty() ? "" : " ") + lab;
        }
        // The empty cell is not in the map, so it is added by hand; the missing class is therefore
        // listed even without codes.
        if (c.code == code_missing) list += list.empty() ? "empty" : " or empty";
        if (list.empty()) continue;
        s += (s.empty() ? "" : ", ") + std::string(c.code == code_missing ? "missing" : c.name) + " " + list;
    }
    return s;
}

}  // namespace hv_import
